// The builder's autosave: a save 2 s after the last change, waits that grow after failures, and a
// flush for leaving the page. Free of React so it can be driven by fake timers.

export type AutosaveStatus = 'idle' | 'saving' | 'saved' | 'retrying' | 'sample' | 'conflict' | 'creating';

export const autosaveTexts: Record<AutosaveStatus, string> = {
  idle: 'Changes save automatically',
  saving: 'Saving…',
  saved: 'All changes saved',
  retrying: "Your latest changes aren't saved yet. Trying again…",
  sample: 'Not saved yet: it saves once you change the sample text',
  conflict: 'Not saved yet: this resume was changed elsewhere',
  creating: 'Not saved yet: the first save may still be on its way',
};

export const autosaveDelay = 2_000;
/** Waits before the next try after 1, 2, 3, 4 and more failures in a row. */
export const retryWaits = [5_000, 10_000, 20_000, 40_000, 60_000];

export const retryWait = (failures: number) => retryWaits[Math.min(Math.max(failures, 1), retryWaits.length) - 1];

export interface Timers {
  set: (fn: () => void, ms: number) => unknown;
  clear: (handle: unknown) => void;
}

const realTimers: Timers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

/**
 * What a save ended with: nothing (the server holds the state sent), `{ saved }` (the server holds
 * that, the state sent merged onto a newer version), or 'paused' (not written: the user is asked;
 * saving starts again with the next change or flush).
 */
export type SaveOutcome<T> = void | { saved: T } | 'paused';

export interface AutosaveOptions<T> {
  save: (state: T) => Promise<SaveOutcome<T>>;
  /** True while the state may not be sent (a new résumé that holds only the sample). */
  held?: (state: T) => boolean;
  /** The status shown while held; default 'sample'. */
  heldStatus?: () => AutosaveStatus;
  onStatus?: (status: AutosaveStatus) => void;
  timers?: Timers;
}

/** Content and settings compared as a whole. */
const keyOf = (state: unknown) => JSON.stringify(state);

export class Autosave<T> {
  private savedKey: string | null;
  private latest: T | null = null;
  private timer: unknown = null;
  private running: Promise<boolean> | null = null;
  private failures = 0;
  private disposed = false;
  private paused = false;
  status: AutosaveStatus = 'idle';

  /** `saved`: the state the server holds, or null for a résumé not created yet. */
  constructor(
    private readonly options: AutosaveOptions<T>,
    saved: T | null,
  ) {
    this.savedKey = saved === null ? null : keyOf(saved);
  }

  private get timers() {
    return this.options.timers ?? realTimers;
  }

  private setStatus(s: AutosaveStatus) {
    if (this.status === s) return;
    this.status = s;
    this.options.onStatus?.(s);
  }

  /** The state has changes the server does not hold. */
  get pending(): boolean {
    return this.latest !== null && keyOf(this.latest) !== this.savedKey && !this.isHeld(this.latest);
  }

  private isHeld(state: T) {
    return this.options.held?.(state) ?? false;
  }

  private get heldAs(): AutosaveStatus {
    return this.options.heldStatus?.() ?? 'sample';
  }

  /** The server holds `state` (a record found or merged by the page): nothing of it is pending. */
  settled(state: T) {
    this.savedKey = keyOf(state);
  }

  private schedule(ms: number) {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = this.timers.set(() => {
      this.timer = null;
      void this.run();
    }, ms);
  }

  /** The latest state of the page. */
  change(state: T) {
    if (this.disposed) return;
    this.latest = state;
    this.paused = false;
    if (this.isHeld(state)) {
      if (this.timer !== null && this.failures === 0) {
        this.timers.clear(this.timer);
        this.timer = null;
      }
      this.setStatus(this.heldAs);
      return;
    }
    if (keyOf(state) === this.savedKey) {
      if (this.failures === 0 && this.timer !== null) {
        this.timers.clear(this.timer);
        this.timer = null;
      }
      if (this.failures === 0 && !this.running && (this.status === 'sample' || this.status === 'creating' || this.status === 'conflict')) this.setStatus('idle');
      return;
    }
    if (this.status === 'sample' || this.status === 'creating' || this.status === 'conflict') this.setStatus('idle');
    // After a failure the retry wait stands: edits do not bring the next try forward.
    if (this.failures > 0) return;
    this.schedule(autosaveDelay);
  }

  private run(): Promise<boolean> {
    if (this.running) return this.running.then(() => this.run());
    const state = this.latest;
    if (state !== null && this.isHeld(state)) this.setStatus(this.heldAs);
    if (state === null || this.isHeld(state) || keyOf(state) === this.savedKey) return Promise.resolve(true);
    const key = keyOf(state);
    this.setStatus('saving');
    this.running = this.options
      .save(state)
      .then(
        (outcome) => {
          this.failures = 0;
          if (outcome === 'paused') {
            this.paused = true;
            return false;
          }
          this.savedKey = outcome ? keyOf(outcome.saved) : key;
          return true;
        },
        () => {
          this.failures += 1;
          return false;
        },
      )
      .then((ok) => {
        this.running = null;
        if (this.disposed) return ok;
        if (this.paused) {
          this.setStatus('conflict');
        } else if (!ok) {
          this.setStatus('retrying');
          this.schedule(retryWait(this.failures));
        } else if (this.pending) {
          this.setStatus('idle');
          this.schedule(autosaveDelay);
        } else {
          this.setStatus('saved');
        }
        return ok;
      });
    return this.running;
  }

  /** Sends what is pending at once ("Save resume", leaving the page); true when the server holds it. */
  flush(): Promise<boolean> {
    if (this.timer !== null) {
      this.timers.clear(this.timer);
      this.timer = null;
    }
    if (this.running) return this.running.then(() => this.flush());
    this.paused = false;
    if (!this.pending) return Promise.resolve(this.failures === 0);
    return this.run();
  }

  dispose() {
    this.disposed = true;
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
  }
}
