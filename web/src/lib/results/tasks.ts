// Start-up tasks of the offline senders; their modules load when a task first needs them.
import type { StartupTask } from '@/lib/startup/context';

/** Pending lesson quiz results: now when online, and on every report of online. */
export const lessonQuizResults: StartupTask = {
  name: 'lesson quiz results',
  async run() {
    try {
      const { startQuizResultSync } = await import('./startup');
      return startQuizResultSync();
    } catch {
      return undefined;
    }
  },
};

/** Offline attendance of instructors: version check, send now and on return online, prune. */
export const offlineAttendance: StartupTask = {
  name: 'offline attendance',
  async run(ctx) {
    try {
      const { startAttendanceSync } = await import('./startup');
      return startAttendanceSync({ notice: (type, message) => ctx.notify(type, message) });
    } catch {
      return undefined;
    }
  },
};

/** Offline test submissions: `window.triggerResultSync` and its triggers. */
export const offlineTestSubmissions: StartupTask = {
  name: 'offline test submissions',
  async run() {
    try {
      const { submissionSync } = await import('./submissionSync');
      const w = window as unknown as { triggerResultSync?: () => Promise<unknown> };
      w.triggerResultSync = () => submissionSync.trigger();
      const stop = submissionSync.start();
      return () => {
        stop();
        delete w.triggerResultSync;
      };
    } catch {
      return undefined;
    }
  },
};
