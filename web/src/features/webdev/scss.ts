// The page's side of the SCSS compiler: one worker (the compiler is a large module, loaded with
// it), one compile at a time with a time limit. A compile past the limit ends the worker and
// counts as a compile error; the next compile starts a new worker.
import type { CompileReply } from './scssCompile';

/** How long one compile may run once the compiler has loaded. */
export const compileLimitMs = 5_000;

export type ScssOutcome =
  | { ok: true; css: string }
  | { ok: false; reason: 'error' | 'timeout' | 'unavailable' }
  /** A newer compile was asked for before this one started. */
  | { ok: false; reason: 'superseded' };

interface Job {
  source: string;
  resolve(outcome: ScssOutcome): void;
}

const logError = (message: string) => console.error('web lab: SCSS compile error:', message);

export class ScssCompiler {
  #worker: Worker | null = null;
  #ready = false;
  #running: (Job & { id: number }) | null = null;
  #timer: ReturnType<typeof setTimeout> | undefined;
  #waiting: Job | null = null;
  #next = 1;
  #last: { source: string; outcome: ScssOutcome } | null = null;
  #disposed = false;

  constructor(
    private readonly makeWorker: () => Worker = () => new Worker(new URL('./scssWorker.ts', import.meta.url)),
    private readonly limitMs: number = compileLimitMs,
  ) {}

  /** The outcome of the last compile when it was of `source` (what it gave then, without compiling again). */
  known(source: string): ScssOutcome | undefined {
    if (!source.trim()) return { ok: true, css: '' };
    return this.#last?.source === source ? this.#last.outcome : undefined;
  }

  /** Compiles to compressed CSS. Only the newest waiting compile is kept; older ones are superseded. */
  compile(source: string): Promise<ScssOutcome> {
    const known = this.known(source);
    if (known) return Promise.resolve(known);
    if (this.#disposed) return Promise.resolve({ ok: false, reason: 'unavailable' });
    return new Promise((resolve) => {
      this.#waiting?.resolve({ ok: false, reason: 'superseded' });
      this.#waiting = { source, resolve };
      this.#pump();
    });
  }

  dispose(): void {
    this.#disposed = true;
    this.#waiting?.resolve({ ok: false, reason: 'superseded' });
    this.#waiting = null;
    this.#stop();
    this.#finish({ ok: false, reason: 'unavailable' });
  }

  #ensure(): Worker | null {
    if (this.#worker || this.#disposed) return this.#worker;
    let w: Worker;
    try {
      w = this.makeWorker();
    } catch (e) {
      console.error('web lab: the SCSS compiler did not load:', e instanceof Error ? e.message : e);
      return null;
    }
    this.#ready = false;
    w.onmessage = (e: MessageEvent<CompileReply | { ready: true }>) => {
      if (w !== this.#worker) return;
      const data = e.data;
      if ('ready' in data) {
        this.#ready = true;
        this.#arm();
        return;
      }
      if (!this.#running || data.id !== this.#running.id) return;
      if ('css' in data) this.#finish({ ok: true, css: data.css });
      else {
        logError(data.error);
        this.#finish({ ok: false, reason: 'error' });
      }
    };
    w.onerror = (e) => {
      e.preventDefault?.();
      if (w !== this.#worker) return;
      const loaded = this.#ready;
      this.#stop();
      if (loaded) logError(e.message || 'the compiler stopped');
      else console.error('web lab: the SCSS compiler did not load:', e.message || 'the worker failed');
      // a compiler that did not load is tried again by the next compile
      this.#finish({ ok: false, reason: loaded ? 'error' : 'unavailable' }, loaded);
    };
    this.#worker = w;
    return w;
  }

  #pump(): void {
    if (this.#running || !this.#waiting) return;
    const job = this.#waiting;
    this.#waiting = null;
    const known = this.known(job.source);
    if (known) {
      job.resolve(known);
      return;
    }
    const w = this.#ensure();
    if (!w) {
      job.resolve({ ok: false, reason: 'unavailable' });
      return;
    }
    const id = this.#next++;
    this.#running = { ...job, id };
    w.postMessage({ id, source: job.source });
    this.#arm();
  }

  /** The time limit runs from when the running compile and a loaded compiler meet. */
  #arm(): void {
    if (!this.#running || !this.#ready || this.#timer !== undefined) return;
    const running = this.#running;
    this.#timer = setTimeout(() => {
      this.#timer = undefined;
      if (this.#running !== running) return;
      this.#stop();
      logError(`the stylesheet took longer than ${this.limitMs / 1000} s to compile`);
      this.#finish({ ok: false, reason: 'timeout' });
    }, this.limitMs);
  }

  #stop(): void {
    this.#worker?.terminate();
    this.#worker = null;
    this.#ready = false;
  }

  #finish(outcome: ScssOutcome, remember = outcome.ok || outcome.reason !== 'unavailable'): void {
    if (this.#timer !== undefined) clearTimeout(this.#timer);
    this.#timer = undefined;
    const job = this.#running;
    this.#running = null;
    if (job) {
      if (remember) this.#last = { source: job.source, outcome };
      job.resolve(outcome);
    }
    this.#pump();
  }
}

/** One compile in a worker of its own (a page that compiles once): "" for an error or a time-out, logged. */
export async function compileScss(source: string, compiler: ScssCompiler = new ScssCompiler()): Promise<string> {
  try {
    const outcome = await compiler.compile(source);
    return outcome.ok ? outcome.css : '';
  } finally {
    compiler.dispose();
  }
}
