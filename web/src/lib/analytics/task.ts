// Start-up task: the analytics sender, also sending whenever the monitor reports online.
import type { StartupTask } from '@/lib/startup/context';
import { connectivity } from '@/lib/cache/connectivity';
import { analytics } from './analytics';

export const analyticsSender: StartupTask = {
  name: 'analytics sender',
  run() {
    try {
      return analytics.start((listener) => connectivity.subscribe(listener));
    } catch {
      return undefined;
    }
  },
};
