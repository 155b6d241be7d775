// The frame's start-up task that keeps IDE projects in sync with the account. The runner and the
// project store are fetched when the task starts, so that the first screen does not carry them.
import type { StartupTask } from '@/lib/startup/context';

export const ideProjectSync: StartupTask = {
  name: 'IDE project sync',
  async run(ctx) {
    try {
      const { startIdeSyncRunner } = await import('./syncRunner');
      return startIdeSyncRunner({
        isOnline: () => ctx.isOnline(),
        onReturnOnline: (listener) => ctx.onReturnOnline(listener),
        onSessionChange: (listener) => ctx.store.subscribe(listener),
      });
    } catch (e) {
      console.error('[IDE] project sync could not start:', e);
    }
  },
};
