// One SQLite file per store, opened on first use. Every caller waiting meanwhile shares the same
// pending open, so the file is loaded and its schema run once per page load.
import { Database } from './sql';

export type OpenFailure = 'retry' | 'keep';

export class LazyDatabase {
  #pending: Promise<Database> | null = null;

  /**
   * `setup` runs the schema, metadata, migrations and upkeep after the load. With 'keep' a
   * failed open stays failed for the page load; with 'retry' the next use tries again.
   */
  constructor(
    readonly file: string,
    private readonly setup: (db: Database) => Promise<void>,
    private readonly onFailure: OpenFailure = 'retry',
  ) {}

  get connection(): string {
    return `sqlite:${this.file}`;
  }

  open(): Promise<Database> {
    if (this.#pending) return this.#pending;
    const attempt = (async () => {
      const db = await Database.load(this.connection);
      await this.setup(db);
      return db;
    })();
    this.#pending = attempt;
    attempt.catch(() => {
      if (this.onFailure === 'retry' && this.#pending === attempt) this.#pending = null;
    });
    return attempt;
  }

  /** Drops the handle without closing the file; the next use opens again. */
  reset(): void {
    this.#pending = null;
  }
}

/** Runs statements one by one, in order. */
export async function run(db: Database, statements: readonly string[]): Promise<void> {
  for (const s of statements) await db.execute(s);
}
