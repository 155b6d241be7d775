// The start-up tasks of the app component, in the order they run once after the first render.
// Add a task as one line in its place; each task catches its own errors.
import type { StartupTask } from './context';
import { cacheFeatures, routeGuard, sessionSync, tokenCopies, warmUp } from './core';
import { ideProjectSync } from '@/lib/ide/startupTask';

export const startupTasks: readonly StartupTask[] = [
  // analytics sender
  tokenCopies,
  sessionSync,
  cacheFeatures,
  // lesson quiz results
  // offline attendance
  // saved staff courses
  warmUp,
  routeGuard,
  // offline placement preparation
  // offline test submissions
  ideProjectSync,
];
