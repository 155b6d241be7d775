// Client of the shell's SQL plug-in. Values always travel as bound parameters ("$1", "$2", ...).
import { invoke } from '../native/bridge';

export type SqlValue = string | number | null;

export interface QueryResult {
  rowsAffected: number;
  lastInsertId: number;
}

export class Database {
  private constructor(readonly handle: string) {}

  /** Opens "sqlite:{file}"; the plug-in creates the file in the configuration folder. */
  static async load(connection: string): Promise<Database> {
    return new Database(await invoke<string>('plugin:sql|load', { db: connection }));
  }

  async execute(query: string, values: SqlValue[] = []): Promise<QueryResult> {
    const [rowsAffected, lastInsertId] = await invoke<[number, number]>('plugin:sql|execute', { db: this.handle, query, values });
    return { rowsAffected, lastInsertId };
  }

  select<T = Record<string, unknown>>(query: string, values: SqlValue[] = []): Promise<T[]> {
    return invoke<T[]>('plugin:sql|select', { db: this.handle, query, values });
  }

  close(): Promise<void> {
    return invoke<void>('plugin:sql|close', { db: this.handle });
  }
}

/** "$1, $2, ..." for `count` parameters after the first `offset`. */
export function placeholders(count: number, offset = 0): string {
  return Array.from({ length: count }, (_, i) => `$${offset + i + 1}`).join(', ');
}

/** A text for a LIKE pattern that matches itself only; use with ESCAPE '\\'. */
export function likeContains(text: string): string {
  return `%${text.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
}
