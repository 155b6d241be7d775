// Start-up task: the analytics sender, also sending whenever the monitor reports online. Its
// module (the client and the event queue) loads after the first screen.
import type { StartupTask } from '@/lib/startup/context';
import { connectivity } from '@/lib/cache/connectivity';

export const analyticsSender: StartupTask = {
  name: 'analytics sender',
  async run() {
    try {
      const { analytics } = await import('./analytics');
      return analytics.start((listener) => connectivity.subscribe(listener));
    } catch {
      return undefined;
    }
  },
};
