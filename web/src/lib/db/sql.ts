// Client of the shell's SQL plug-in. Values always travel as bound parameters ("$1", "$2", ...).
import { invoke } from '../native/bridge';

export type SqlValue = string | number | null;

export interface QueryResult {
  rowsAffected: number;
  lastInsertId: number;
}

/** The plug-in's short row form: the column names once per block, then the rows' values. */
interface RowBlock {
  columns: string[];
  rows: unknown[][];
}

/** Row objects from either answer: objects as they are, blocks spelled out. */
export function rowObjects<T>(answer: unknown): T[] {
  if (!Array.isArray(answer)) return [];
  if (answer.length === 0 || !isBlock(answer[0])) return answer as T[];
  const out: T[] = [];
  for (const block of answer as RowBlock[]) {
    const { columns, rows } = block;
    for (const values of rows) {
      const row: Record<string, unknown> = {};
      for (let i = 0; i < columns.length; i++) {
        // A column may be called anything, "__proto__" too: it stays a plain own member.
        Object.defineProperty(row, columns[i], { value: values[i], enumerable: true, writable: true, configurable: true });
      }
      out.push(row as T);
    }
  }
  return out;
}

function isBlock(v: unknown): v is RowBlock {
  if (!v || typeof v !== 'object') return false;
  const { columns, rows } = v as RowBlock;
  return Array.isArray(columns) && Array.isArray(rows) && columns.every((c) => typeof c === 'string') && rows.every(Array.isArray);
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

  async select<T = Record<string, unknown>>(query: string, values: SqlValue[] = []): Promise<T[]> {
    // The short form names each column once instead of once per row.
    return rowObjects<T>(await invoke<unknown>('plugin:sql|select', { db: this.handle, query, values, rows: 'columns' }));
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
