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
