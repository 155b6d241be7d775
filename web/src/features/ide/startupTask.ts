// The frame's start-up task that keeps IDE projects in sync with the account.
import type { StartupTask } from '@/lib/startup/context';
import { startIdeSyncRunner } from './syncRunner';

export const ideProjectSync: StartupTask = {
  name: 'IDE project sync',
  run(ctx) {
    try {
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
