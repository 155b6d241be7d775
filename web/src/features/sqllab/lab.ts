// The SQL lab's databases: SQLite databases living in the page, the statements the page answers
// itself (databases, transactions, DESCRIBE...), the limits, and their mirror in local storage:
// "sqlDatabases" holds each database's file as base64 text (earlier versions wrote an array of
// byte numbers, still read).
import type { Database, SqlJsStatic, SqlValue } from 'sql.js';
import { base64ToBytes, bytesToBase64 } from '@/lib/base64';
import {
  insertTarget, insertedRowGroups, quoteIdentifier, removeComments, rewriteStatement, runMessages, splitStatements, stripQuotes,
} from './sqlText';
import { counted } from '@/lib/counted';

import { databasesKey } from './keys';

export { databasesKey };
export const defaultDatabase = 'default';
export const limits = { databases: 15, tables: 30, rows: 100 } as const;

export interface ResultSet {
  columns: string[];
  rows: SqlValue[][];
  /** A query that returned no rows: shown as "Result" / "No rows returned". */
  empty?: boolean;
}

export interface RunOutcome {
  ok: boolean;
  message: string;
  result: ResultSet | null;
  notifications: string[];
}

export type LabStorage = Pick<Storage, 'getItem' | 'setItem'>;

class LabError extends Error {}
const fail = (message: string): never => {
  throw new LabError(message);
};

export function errorText(e: unknown): string {
  if (typeof e === 'string' && e) return e;
  const message = (e as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message ? message : 'An error occurred while executing the query';
}

const status = (columns: string[], ...row: SqlValue[]): ResultSet => ({ columns, rows: [row] });
const isQuery = (upper: string) => /^(SELECT|SHOW|DESCRIBE|DESC)\b/.test(upper) || upper.includes(' JOIN ');

/** A database that opens and reads as SQLite, else an error. */
function openChecked(SQL: SqlJsStatic, bytes?: Uint8Array): Database {
  const db = new SQL.Database(bytes);
  try {
    db.exec('SELECT count(*) FROM sqlite_master');
    return db;
  } catch (e) {
    db.close();
    throw e;
  }
}

export class SqlLab {
  readonly databases = new Map<string, Database>();
  current = defaultDatabase;
  /** Each database's file as last written back (base64); kept while a transaction is open in it. */
  private readonly written = new Map<string, string>();
  /** Databases that may have changed since their last write-back: only these are exported. */
  private readonly dirty = new Set<string>();
  /** Whether `written` holds something the storage does not have yet. */
  private unstored = false;

  constructor(
    private readonly SQL: SqlJsStatic,
    private readonly storage: LabStorage,
    private readonly clock: () => number = () => performance.now(),
  ) {}

  /** The stored databases; an unreadable store, or none, gives an empty "default". */
  static open(SQL: SqlJsStatic, storage: LabStorage, clock?: () => number): SqlLab {
    const lab = new SqlLab(SQL, storage, clock);
    let stored: unknown = null;
    try {
      stored = JSON.parse(storage.getItem(databasesKey) ?? 'null');
    } catch {
      stored = null;
    }
    const found = new Map<string, Database>();
    let entries = 0;
    if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
      for (const [name, value] of Object.entries(stored)) {
        entries += 1;
        try {
          if (typeof value === 'string') {
            found.set(name, openChecked(SQL, base64ToBytes(value)));
            lab.written.set(name, value);
          } else if (Array.isArray(value)) {
            // the earlier form: rewritten as text at the next write-back
            const bytes = Uint8Array.from(value as number[]);
            found.set(name, openChecked(SQL, bytes));
            lab.written.set(name, bytesToBase64(bytes));
            lab.unstored = true;
          }
        } catch {
          // A database that no longer reads is left out.
        }
      }
    }
    lab.databases.set(defaultDatabase, found.get(defaultDatabase) ?? new SQL.Database());
    if (!found.has(defaultDatabase)) lab.dirty.add(defaultDatabase);
    for (const [name, db] of found) if (name !== defaultDatabase) lab.databases.set(name, db);
    // what no longer reads is dropped from the store too
    if (found.size !== entries) lab.unstored = true;
    return lab;
  }

  names(): string[] {
    return [...this.databases.keys()];
  }

  private db(name = this.current): Database {
    return this.databases.get(name) ?? fail(`Database '${name}' does not exist`);
  }

  tables(name = this.current): string[] {
    const r = this.db(name).exec("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    return (r[0]?.values ?? []).map((v) => String(v[0]));
  }

  /** Whether a transaction is open in the database (BEGIN is refused inside one). */
  inTransaction(name = this.current): boolean {
    const db = this.db(name);
    try {
      db.exec('BEGIN');
    } catch {
      return true;
    }
    db.exec('ROLLBACK');
    return false;
  }

  /** Keeps the copy from before a transaction, the one written while it stays open. */
  private beforeTransaction(name: string) {
    if (this.dirty.has(name) && !this.inTransaction(name)) this.writeBack(name);
  }

  /** Whether a database changed since its last write-back (or was never written). */
  isDirty(name: string): boolean {
    return this.dirty.has(name);
  }

  private writeBack(name: string) {
    this.written.set(name, bytesToBase64(this.db(name).export()));
    this.dirty.delete(name);
    this.unstored = true;
  }

  /** Runs the editor's text: every statement in order, the first error stops. */
  run(text: string): RunOutcome {
    const started = this.clock();
    const notifications: string[] = [];
    const statements = splitStatements(removeComments(text));
    if (!statements.length) return { ok: false, message: 'No valid SQL statements found (only comments detected)', result: null, notifications };
    let result: ResultSet | null = null;
    let affected = 0;
    for (const statement of statements) {
      try {
        const out = this.statement(statement, notifications);
        if (out.result) result = out.result;
        else affected += out.changes;
      } catch (e) {
        return { ok: false, message: errorText(e), result: null, notifications };
      }
    }
    const t = this.clock() - started;
    const message = result ? (result.empty ? runMessages.noRows(t) : runMessages.rows(result.rows.length, t)) : runMessages.statements(statements.length, affected, t);
    return { ok: true, message, result, notifications };
  }

  private statement(statement: string, notifications: string[]): { result: ResultSet | null; changes: number } {
    const words = statement.replace(/\s+/g, ' ');
    const upper = words.toUpperCase();
    const said = (result: ResultSet) => ({ result, changes: 0 });
    let m: RegExpExecArray | null;

    if ((m = /^CREATE DATABASE (IF NOT EXISTS )?(\S+)$/i.exec(words))) {
      const name = stripQuotes(m[2]);
      if (this.databases.has(name)) {
        if (m[1]) return said(status(['Status', 'Database'], 'Already exists', name));
        fail(`Database '${name}' already exists`);
      }
      if (this.databases.size >= limits.databases) fail(`Database limit reached! Maximum ${limits.databases} databases allowed.`);
      this.databases.set(name, new this.SQL.Database());
      this.dirty.add(name);
      return said(status(['Status', 'Database'], 'Created', name));
    }
    if ((m = /^USE (\S+)$/i.exec(words))) {
      const name = stripQuotes(m[1]);
      if (!this.databases.has(name)) fail(`Database '${name}' does not exist`);
      this.current = name;
      notifications.push(`Switched to database: ${name}`);
      return said(status(['Status', 'Database'], 'Switched to', name));
    }
    if ((m = /^DROP DATABASE (IF EXISTS )?(\S+)$/i.exec(words))) {
      const name = stripQuotes(m[2]);
      if (name === defaultDatabase) fail('Cannot drop the default database');
      if (!this.databases.has(name)) {
        if (m[1]) return said(status(['Status', 'Database'], 'Not found', name));
        fail(`Database '${name}' does not exist`);
      }
      this.remove(name);
      return said(status(['Status', 'Database'], 'Dropped', name));
    }
    if ((m = /^RENAME DATABASE (\S+) TO (\S+)$/i.exec(words))) {
      const [from, to] = [stripQuotes(m[1]), stripQuotes(m[2])];
      if (from === defaultDatabase) fail('Cannot rename the default database');
      if (!this.databases.has(from)) fail(`Database '${from}' does not exist`);
      if (this.databases.has(to)) fail(`Database '${to}' already exists`);
      const entries = [...this.databases].map(([n, db]): [string, Database] => [n === from ? to : n, db]);
      this.databases.clear();
      for (const [n, db] of entries) this.databases.set(n, db);
      const text = this.written.get(from);
      this.written.delete(from);
      if (text !== undefined) this.written.set(to, text);
      if (this.dirty.delete(from)) this.dirty.add(to);
      this.unstored = true;
      if (this.current === from) this.current = to;
      return said(status(['Status', 'Old Name', 'New Name'], 'Renamed', from, to));
    }
    if (upper === 'SHOW DATABASES') return said({ columns: ['Database'], rows: this.names().map((n) => [n]) });
    if (upper === 'SHOW TABLES') return said({ columns: [`Tables_in_${this.current}`], rows: this.tables().map((n) => [n]) });
    if ((m = /^(?:DESCRIBE|DESC) (\S+)$/i.exec(words))) return said(this.describe(stripQuotes(m[1])));
    if (/^(CREATE USER|DROP USER|GRANT|REVOKE)\b/.test(upper)) {
      return said(
        status(
          ['Status', 'Message'],
          'Not Supported',
          'User privileges (CREATE USER, GRANT, REVOKE) are not supported in SQLite. SQLite is a file-based database without user management.',
        ),
      );
    }
    if (/^(START|BEGIN) TRANSACTION$/.test(upper)) {
      if (this.inTransaction()) return said(status(['Status'], 'ℹ️ Transaction already active'));
      this.beforeTransaction(this.current);
      this.db().exec('BEGIN TRANSACTION');
      return said(status(['Status'], 'Transaction started'));
    }
    if ((m = /^(COMMIT|ROLLBACK)( WORK| TRANSACTION)?$/.exec(upper))) {
      const commit = m[1] === 'COMMIT';
      if (!this.inTransaction()) return said(status(['Status'], commit ? 'No active transaction to commit' : 'No active transaction to rollback'));
      this.dirty.add(this.current);
      this.db().exec(commit ? 'COMMIT' : 'ROLLBACK');
      return said(status(['Status'], commit ? 'Transaction committed' : 'Transaction rolled back'));
    }
    return this.engine(statement, upper);
  }

  private describe(table: string): ResultSet {
    const info = this.db().exec(`PRAGMA table_info(${quoteIdentifier(table)})`)[0];
    if (!info) fail(`no such table: ${table}`);
    return {
      columns: ['Column', 'Type', 'Null', 'Key', 'Default'],
      rows: info.values.map(([, name, type, notnull, dflt, pk]) => [name, type, notnull ? 'NO' : 'YES', Number(pk) > 0 ? 'PRI' : '', dflt ?? 'NULL']),
    };
  }

  private count(table: string): number | null {
    try {
      return Number(this.db().exec(`SELECT count(*) FROM ${quoteIdentifier(table)}`)[0].values[0][0]);
    } catch {
      return null; // a missing table is SQLite's to report
    }
  }

  private checkLimits(statement: string, upper: string) {
    if (/^CREATE (TEMP |TEMPORARY )?TABLE\b/.test(upper)) {
      const n = this.tables().length;
      if (n >= limits.tables) fail(`Table limit reached! Maximum ${limits.tables} tables allowed per database. Current database has ${n} tables.`);
    }
    const target = insertTarget(statement);
    if (target !== null) {
      const n = this.count(target);
      const more = insertedRowGroups(statement);
      if (n !== null && n + more > limits.rows) {
        fail(`Row limit reached! Maximum ${limits.rows} rows allowed per table. Table '${target}' has ${n} rows. Cannot insert ${counted(more, 'more row')}.`);
      }
    }
  }

  private engine(statement: string, upper: string): { result: ResultSet | null; changes: number } {
    this.checkLimits(statement, upper);
    const db = this.db();
    if (/^(BEGIN|SAVEPOINT)\b/.test(upper)) this.beforeTransaction(this.current);
    // a SELECT cannot write; anything else may, even when it fails half-way
    if (!/^SELECT\b/.test(upper)) this.dirty.add(this.current);
    const totalChanges = () => Number(db.exec('SELECT total_changes()')[0].values[0][0]);
    const before = totalChanges();
    const sets = db.exec(rewriteStatement(statement));
    const last = sets[sets.length - 1];
    if (last) return { result: { columns: last.columns, rows: last.values }, changes: 0 };
    if (isQuery(upper)) return { result: { columns: ['Result'], rows: [['No rows returned']], empty: true }, changes: 0 };
    return { result: null, changes: totalChanges() - before };
  }

  /** The first 100 rows of a table of the current database. */
  viewTable(table: string): { result: ResultSet; message: string } {
    const started = this.clock();
    const set = this.db().exec(`SELECT * FROM ${quoteIdentifier(table)} LIMIT 100`)[0];
    const t = this.clock() - started;
    if (!set) return { result: { columns: ['Result'], rows: [['No rows returned']], empty: true }, message: runMessages.noRows(t) };
    return { result: { columns: set.columns, rows: set.values }, message: runMessages.rows(set.values.length, t) };
  }

  use(name: string) {
    this.db(name);
    this.current = name;
  }

  /**
   * The current database's file. Inside an open transaction SQLite cannot write one out, so it is
   * the committed file the transaction started from, and `uncommitted` says its changes are not in it.
   */
  exportCurrent(): { bytes: Uint8Array; uncommitted: boolean } {
    const name = this.current;
    if (!this.inTransaction(name)) return { bytes: this.db(name).export(), uncommitted: false };
    const committed = this.written.get(name);
    if (committed === undefined) fail('The database has an open transaction. Run COMMIT or ROLLBACK, then export again.');
    return { bytes: base64ToBytes(committed!), uncommitted: true };
  }

  /** Replaces the current database with the file's; one that is not SQLite leaves it as it was. */
  importIntoCurrent(bytes: Uint8Array) {
    const fresh = openChecked(this.SQL, bytes);
    this.replace(this.current, fresh);
  }

  clearCurrent() {
    this.replace(this.current, new this.SQL.Database());
  }

  private replace(name: string, db: Database) {
    this.databases.get(name)?.close();
    this.databases.set(name, db);
    this.dirty.add(name);
  }

  private remove(name: string) {
    this.databases.get(name)?.close();
    this.databases.delete(name);
    this.written.delete(name);
    this.dirty.delete(name);
    this.unstored = true;
    if (this.current === name) this.current = defaultDatabase;
  }

  deleteDatabase(name: string) {
    if (name === defaultDatabase) fail('Cannot delete the default database');
    this.db(name);
    this.remove(name);
  }

  /**
   * Writes the databases to "sqlDatabases": only those changed since their last write-back are
   * exported, and nothing is written when none changed; one with an open transaction keeps the
   * copy from before it. False when the storage refused the write (the work stays in memory and
   * the next write-back tries again).
   */
  save(): boolean {
    for (const name of [...this.dirty]) {
      if (this.inTransaction(name)) continue;
      try {
        this.writeBack(name);
      } catch {
        // keeps the last copy, and the mark
      }
    }
    if (!this.unstored) return true;
    const all: Record<string, string> = {};
    for (const name of this.databases.keys()) {
      const text = this.written.get(name);
      if (text !== undefined) all[name] = text;
    }
    try {
      this.storage.setItem(databasesKey, JSON.stringify(all));
      this.unstored = false;
      return true;
    } catch (e) {
      console.warn('SQL lab: the databases could not be stored', e);
      return false;
    }
  }
}
