// How much of the machine a run may take: cores another run (another checkout's suites, a
// build) keeps busy are not ours, and a page that waits for a core long enough fails its case
// for no fault of its own.
import os from 'node:os';

/** The cores of this process's set that the load of the last minute leaves idle (at least one). */
export const idleCores = () => Math.max(1, os.availableParallelism() - Math.round(os.loadavg()[0]));
