// The page's side of the SQL lab's engine: one worker holds the databases, so a long query
// leaves the page free; Stop ends the worker and opens the databases again from the last
// write-back. The text each write-back gives is stored here, in the page's local storage.
import { databasesKey, type LabStorage, type ResultSet, type RunOutcome } from './lab';

export interface LabState {
  names: string[];
  current: string;
  tables: string[];
}

type Operation =
  | { op: 'open'; stored: string | null; current?: string }
  | { op: 'run'; text: string }
  | { op: 'view'; table: string }
  | { op: 'use'; name: string }
  | { op: 'export' }
  | { op: 'import'; bytes: Uint8Array }
  | { op: 'clear' }
  | { op: 'delete'; name: string };
export type LabRequest = Operation & { id: number };

export type LabReply = { id: number; store?: string } & (
  | { ok: true; value: unknown; state: LabState }
  | { ok: false; error: string; state: LabState | null }
);

/** What a request still waiting gets when Stop ends the worker. */
export class LabStopped extends Error {
  constructor() {
    super('stopped');
  }
}

export const brokenEngine = 'The database engine stopped working';

interface Pending {
  resolve(value: unknown): void;
  reject(e: Error): void;
}

export interface LabEvents {
  /** The databases' names, the current one and its tables, after every answer. */
  state(s: LabState): void;
  /** Whether the last write-back reached the storage. */
  stored(ok: boolean): void;
}

export class LabClient {
  #worker: Worker | null = null;
  #next = 1;
  #pending = new Map<number, Pending>();
  /** The newest write-back text (or what the storage held at start). */
  #latest: string | null;
  /** Whether `#latest` still waits for the storage. */
  #unstored = false;
  #current: string | undefined;
  #closed = false;

  constructor(
    private readonly storage: LabStorage,
    private readonly events: LabEvents,
    private readonly makeWorker: () => Worker = () => new Worker(new URL('./labWorker.ts', import.meta.url)),
  ) {
    this.#latest = storage.getItem(databasesKey);
  }

  /** Starts the engine on the stored databases. */
  async open(): Promise<void> {
    await this.#start();
  }

  #start(): Promise<unknown> {
    const w = this.makeWorker();
    w.onmessage = (e: MessageEvent<LabReply>) => this.#answer(e.data);
    w.onerror = (e) => {
      e.preventDefault?.();
      this.#end(new Error(brokenEngine));
    };
    this.#worker = w;
    return this.#send({ op: 'open', stored: this.#latest, current: this.#current });
  }

  #answer(reply: LabReply) {
    if (reply.store !== undefined) {
      this.#latest = reply.store;
      this.#unstored = true;
    }
    this.flush();
    if (reply.state) {
      this.#current = reply.state.current;
      this.events.state(reply.state);
    }
    const p = this.#pending.get(reply.id);
    if (!p) return;
    this.#pending.delete(reply.id);
    if (reply.ok) p.resolve(reply.value);
    else p.reject(new Error(reply.error));
  }

  /** Tries the storage again with the newest write-back, when it has not taken it yet. */
  flush() {
    if (!this.#unstored || this.#latest === null) return;
    try {
      this.storage.setItem(databasesKey, this.#latest);
      this.#unstored = false;
      this.events.stored(true);
    } catch (e) {
      console.warn('SQL lab: the databases could not be stored', e);
      this.events.stored(false);
    }
  }

  #end(error: Error) {
    this.#worker?.terminate();
    this.#worker = null;
    const all = [...this.#pending.values()];
    this.#pending.clear();
    for (const p of all) p.reject(error);
  }

  #send(operation: Operation): Promise<unknown> {
    const id = this.#next++;
    return new Promise((resolve, reject) => {
      const w = this.#worker;
      if (!w || this.#closed) {
        reject(new Error(brokenEngine));
        return;
      }
      this.#pending.set(id, { resolve, reject });
      const transfer = operation.op === 'import' ? [operation.bytes.buffer] : [];
      w.postMessage({ ...operation, id }, { transfer });
    });
  }

  run(text: string) {
    return this.#send({ op: 'run', text }) as Promise<RunOutcome>;
  }
  viewTable(table: string) {
    return this.#send({ op: 'view', table }) as Promise<{ result: ResultSet; message: string }>;
  }
  use(name: string) {
    return this.#send({ op: 'use', name }) as Promise<void>;
  }
  exportCurrent() {
    return this.#send({ op: 'export' }) as Promise<{ bytes: Uint8Array; uncommitted: boolean }>;
  }
  importIntoCurrent(bytes: Uint8Array) {
    return this.#send({ op: 'import', bytes }) as Promise<void>;
  }
  clearCurrent() {
    return this.#send({ op: 'clear' }) as Promise<void>;
  }
  deleteDatabase(name: string) {
    return this.#send({ op: 'delete', name }) as Promise<void>;
  }

  /**
   * Ends what runs now: the waiting requests get LabStopped, and the databases open again as
   * last written back (a transaction left open is rolled back), on the same current database.
   */
  stop(): Promise<unknown> {
    if (this.#closed) return Promise.resolve();
    this.#end(new LabStopped());
    return this.#start();
  }

  /** Ends the worker for good (the page is leaving); what waits for the storage is tried once more. */
  close() {
    this.#closed = true;
    this.#end(new LabStopped());
    this.flush();
  }
}
