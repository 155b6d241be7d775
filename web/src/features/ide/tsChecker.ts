// The page's side of the TypeScript checker: one worker, made on first use, with a time limit
// per request and an idle shutdown.
export type CheckResult = { ok: true; js: string } | { ok: false; diagnostics: string[]; errorCount: number };

export const checkTimeoutMs = 60_000;
export const idleShutdownMs = 600_000;
export const tooLongText = 'Checking the TypeScript program took too long. Please try again.';
export const brokenText = "The TypeScript checker isn't working. Restart the app; if it keeps happening, reinstall it.";

interface Pending {
  resolve(r: CheckResult): void;
  reject(e: Error): void;
  timer: ReturnType<typeof setTimeout>;
}

export class TsChecker {
  #worker: Worker | null = null;
  #next = 1;
  #pending = new Map<number, Pending>();
  #idle: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly makeWorker: () => Worker = () => new Worker(new URL('./tsWorker.ts', import.meta.url))) {}

  #failAll(message: string): void {
    this.#worker?.terminate();
    this.#worker = null;
    const all = [...this.#pending.values()];
    this.#pending.clear();
    for (const p of all) {
      clearTimeout(p.timer);
      p.reject(new Error(message));
    }
  }

  #ensure(): Worker {
    if (this.#worker) return this.#worker;
    const w = this.makeWorker();
    w.onmessage = (e: MessageEvent<{ id: number; result?: CheckResult; error?: string }>) => {
      const p = this.#pending.get(e.data?.id);
      if (!p) return;
      this.#pending.delete(e.data.id);
      clearTimeout(p.timer);
      if (e.data.error !== undefined || !e.data.result) p.reject(new Error(e.data.error ?? brokenText));
      else p.resolve(e.data.result);
      this.#settled();
    };
    w.onerror = () => this.#failAll(brokenText);
    this.#worker = w;
    return w;
  }

  #settled(): void {
    clearTimeout(this.#idle);
    if (this.#pending.size) return;
    this.#idle = setTimeout(() => {
      if (!this.#pending.size) {
        this.#worker?.terminate();
        this.#worker = null;
      }
    }, idleShutdownMs);
  }

  check(code: string): Promise<CheckResult> {
    clearTimeout(this.#idle);
    const id = this.#next++;
    return new Promise<CheckResult>((resolve, reject) => {
      let worker: Worker;
      try {
        worker = this.#ensure();
      } catch {
        reject(new Error(brokenText));
        return;
      }
      const timer = setTimeout(() => this.#failAll(tooLongText), checkTimeoutMs);
      this.#pending.set(id, { resolve, reject, timer });
      worker.postMessage({ id, code });
    });
  }
}

export const tsChecker = new TsChecker();
