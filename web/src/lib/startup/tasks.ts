// The start-up tasks of the app component, in the order they run once after the first render.
// Add a task as one line in its place; each task catches its own errors.
import type { StartupTask } from './context';
import { cacheFeatures, offlineWrites, routeGuard, sessionSync, tokenCopies, warmUp } from './core';
import { analyticsSender } from '@/lib/analytics/task';
import { lessonQuizResults, offlineAttendance, offlineTestSubmissions } from '@/lib/results/tasks';
import { roleWarmUp, savedStaffCourses } from '@/lib/precache/tasks';
// light: it fetches the project store and the sync engine when it runs, after the first screen
import { ideProjectSync } from '@/features/ide/startupTask';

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
