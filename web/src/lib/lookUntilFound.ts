// A first save whose answer was lost may still have been made: the list is looked through again
// with waits that double, so a slow server is not asked every second for long.

export const firstLookMs = 1_000;
export const lastLookMs = 30_000;

/**
 * Runs `look` now and again after waits that double from `firstLookMs` to `lastLookMs`, until it
 * answers true (found, or nothing left to look for). `stopped()` tells a look the caller stopped
 * meanwhile; the function returned stops the looking.
 */
export function lookUntilFound(look: (stopped: () => boolean) => Promise<boolean>): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let wait = 0;
  const run = async () => {
    if ((await look(() => stopped)) || stopped) return;
    wait = Math.min(wait ? wait * 2 : firstLookMs, lastLookMs);
    timer = setTimeout(() => void run(), wait);
  };
  void run();
  return () => {
    stopped = true;
    clearTimeout(timer);
  };
}
