// The offline placement pack: server responses and questions of one version at a time.
import { createPlacementContentDatabase } from './files';
import type { LazyDatabase } from './lazy';
import { placeholders, type Database, type SqlValue } from './sql';

export interface PlacementPack {
  schema?: unknown;
  version: string;
  generated_at?: unknown;
  responses?: Record<string, unknown>;
  theory_questions?: Record<string, unknown>;
  code_questions?: Record<string, unknown>;
  images?: unknown[];
  test_versions?: Record<string, string>;
}

export type QuestionKind = 'theory' | 'code';
const batch = 100;

function chunks<T>(items: T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

function parse(text: string | null | undefined): unknown {
  return text == null ? null : JSON.parse(text);
}

export class PlacementContentStore {
  readonly database: LazyDatabase = createPlacementContentDatabase();
  #version: string | null | undefined;
  #testVersions: Record<string, string> | undefined;

  private db() {
    return this.database.open();
  }

  private async meta(db: Database, key: string): Promise<string | null> {
    const rows = await db.select<{ value: string }>('SELECT value FROM meta WHERE key = $1', [key]);
    return rows.length ? rows[0].value : null;
  }

  private setMeta(db: Database, key: string, value: string) {
    return db.execute('INSERT OR REPLACE INTO meta (key, value) VALUES ($1, $2)', [key, value]);
  }

  /** Stores the pack; the version row is written last, so an interrupted replace keeps the old pack readable. */
  async replace(pack: PlacementPack): Promise<void> {
    const db = await this.db();
    const version = String(pack.version);
    this.#version = undefined;
    this.#testVersions = undefined;
    await db.execute('DELETE FROM responses WHERE version = $1', [version]);
    await db.execute('DELETE FROM questions WHERE version = $1', [version]);
    const responses = Object.entries(pack.responses ?? {});
    for (const part of chunks(responses, batch)) {
      const values: SqlValue[] = part.flatMap(([key, body]) => [version, key, JSON.stringify(body)]);
      const rows = part.map((_, i) => `(${placeholders(3, i * 3)})`).join(', ');
      await db.execute(`INSERT OR REPLACE INTO responses (version, key, body) VALUES ${rows}`, values);
    }
    const questions: [QuestionKind, string, unknown][] = [
      ...Object.entries(pack.theory_questions ?? {}).map(([id, q]) => ['theory', id, q] as [QuestionKind, string, unknown]),
      ...Object.entries(pack.code_questions ?? {}).map(([id, q]) => ['code', id, q] as [QuestionKind, string, unknown]),
    ];
    for (const part of chunks(questions, batch)) {
      const values: SqlValue[] = part.flatMap(([kind, id, body]) => [version, kind, id, JSON.stringify(body)]);
      const rows = part.map((_, i) => `(${placeholders(4, i * 4)})`).join(', ');
      await db.execute(`INSERT OR REPLACE INTO questions (version, kind, id, body) VALUES ${rows}`, values);
    }
    await this.setMeta(db, 'images', JSON.stringify(pack.images ?? []));
    await this.setMeta(db, 'test_versions', JSON.stringify(pack.test_versions ?? {}));
    await this.setMeta(db, 'generated_at', String(pack.generated_at ?? ''));
    await this.setMeta(db, 'version', version);
    await db.execute('DELETE FROM responses WHERE version <> $1', [version]);
    await db.execute('DELETE FROM questions WHERE version <> $1', [version]);
    this.#version = undefined;
    this.#testVersions = undefined;
  }

  async currentVersion(): Promise<string | null> {
    if (this.#version !== undefined) return this.#version;
    const version = await this.meta(await this.db(), 'version');
    this.#version = version;
    return version;
  }

  async generatedAt(): Promise<string | null> {
    return this.meta(await this.db(), 'generated_at');
  }

  async images(): Promise<unknown[]> {
    const text = await this.meta(await this.db(), 'images');
    const parsed = text ? parse(text) : [];
    return Array.isArray(parsed) ? parsed : [];
  }

  async testVersions(): Promise<Record<string, string>> {
    if (this.#testVersions) return this.#testVersions;
    const text = await this.meta(await this.db(), 'test_versions');
    const parsed = text ? parse(text) : {};
    this.#testVersions = parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, string>) : {};
    return this.#testVersions;
  }

  async testVersion(placementId: string | number): Promise<string | null> {
    return (await this.testVersions())[String(placementId)] ?? null;
  }

  async response(key: string): Promise<unknown> {
    const version = await this.currentVersion();
    if (!version) return null;
    const rows = await (await this.db()).select<{ body: string }>('SELECT body FROM responses WHERE version = $1 AND key = $2', [version, key]);
    return rows.length ? parse(rows[0].body) : null;
  }

  /** Bodies of the listed questions of one kind, in the order of `ids`; unknown ids are left out. */
  async questions(kind: QuestionKind, ids: (string | number)[]): Promise<unknown[]> {
    const version = await this.currentVersion();
    if (!version || !ids.length) return [];
    const db = await this.db();
    const found = new Map<string, unknown>();
    for (const part of chunks(ids.map(String), batch)) {
      const rows = await db.select<{ id: string; body: string }>(
        `SELECT id, body FROM questions WHERE version = $1 AND kind = $2 AND id IN (${placeholders(part.length, 2)})`,
        [version, kind, ...part],
      );
      for (const r of rows) found.set(r.id, parse(r.body));
    }
    return ids.map(String).filter((id) => found.has(id)).map((id) => found.get(id));
  }
}

export const placementContentStore = new PlacementContentStore();
