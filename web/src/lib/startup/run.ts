import type { Cleanup, StartupContext, StartupTask } from './context';

/** Runs the tasks in order, without waiting for one to finish; the result undoes them all. */
export function runStartupTasks(tasks: readonly StartupTask[], ctx: StartupContext): Cleanup {
  const cleanups: Cleanup[] = [];
  let stopped = false;
  const keep = (c: void | Cleanup) => {
    if (typeof c !== 'function') return;
    if (stopped) safely(c);
    else cleanups.push(c);
  };
  for (const task of tasks) {
    try {
      const out = task.run(ctx);
      if (out && typeof (out as Promise<unknown>).then === 'function') {
        (out as Promise<void | Cleanup>).then(keep, () => {});
      } else {
        keep(out as void | Cleanup);
      }
    } catch {
      // a failing task never stops the others
    }
  }
  return () => {
    stopped = true;
    for (const c of cleanups.splice(0).reverse()) safely(c);
  };
}

function safely(c: Cleanup) {
  try {
    c();
  } catch {
    // clean-up is best effort
  }
}
