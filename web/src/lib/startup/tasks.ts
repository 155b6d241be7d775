// The start-up tasks of the app component, in the order they run once after the first render.
// Add a task as one line in its place; each task catches its own errors.
import type { StartupTask } from './context';
import { cacheFeatures, offlineWrites, routeGuard, sessionSync, tokenCopies, warmUp } from './core';
import { analyticsSender } from '@/lib/analytics/task';
import { lessonQuizResults, offlineAttendance, offlineTestSubmissions } from '@/lib/results/tasks';
import { roleWarmUp, savedStaffCourses } from '@/lib/precache/tasks';

/** The IDE's project sync; the project store and the sync engine load with it, after the first screen. */
const ideProjectSync: StartupTask = {
  name: 'IDE project sync',
  async run(ctx) {
    try {
      const { ideProjectSync: task } = await import('@/features/ide/startupTask');
      return await task.run(ctx);
    } catch (e) {
      console.error('[IDE] project sync could not start:', e);
      return undefined;
    }
  },
};

export const startupTasks: readonly StartupTask[] = [
  analyticsSender,
  tokenCopies,
  sessionSync,
  cacheFeatures,
  offlineWrites,
  lessonQuizResults,
  offlineAttendance,
  savedStaffCourses,
  warmUp,
  roleWarmUp,
  routeGuard,
  // offline placement preparation
  offlineTestSubmissions,
  ideProjectSync,
];
