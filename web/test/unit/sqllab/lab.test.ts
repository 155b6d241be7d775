// The lab on the real engine (sql.js in Node) with a storage stand-in.
import { beforeAll, describe, expect, it } from 'vitest';
import initSqlJs, { type SqlJsStatic } from 'sql.js';
import { SqlLab, databasesKey, type LabStorage } from '@/features/sqllab/lab';
import { base64ToBytes, bytesToBase64 } from '@/lib/base64';

let SQL: SqlJsStatic;
beforeAll(async () => {
  SQL = await initSqlJs();
});

function memoryStorage(initial: Record<string, string> = {}, { full = false } = {}): LabStorage & { data: Map<string, string>; writes: number; full: boolean } {
  const data = new Map(Object.entries(initial));
  const storage = {
    data,
    writes: 0,
    full,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => {
      if (storage.full) throw new DOMException('quota', 'QuotaExceededError');
      storage.writes += 1;
      data.set(k, v);
    },
  };
  return storage;
}

const fresh = (storage = memoryStorage()) => SqlLab.open(SQL, storage, () => 0);
const rowsOf = (lab: SqlLab, sql: string) => lab.run(sql).result?.rows;

describe('running text', () => {
  it('answers the page-handled statements with their results and texts', () => {
    const lab = fresh();
    const cases: [string, boolean, string | unknown[][]][] = [
      ['CREATE DATABASE shop', true, [['Created', 'shop']]],
      ['CREATE DATABASE shop', false, "Database 'shop' already exists"],
      ['CREATE DATABASE IF NOT EXISTS shop', true, [['Already exists', 'shop']]],
      ['USE nowhere', false, "Database 'nowhere' does not exist"],
      ['SHOW DATABASES', true, [['default'], ['shop']]],
      ['use shop', true, [['Switched to', 'shop']]],
      ['CREATE TABLE b (id INT AUTO_INCREMENT PRIMARY KEY, title VARCHAR(20) NOT NULL, yr INT DEFAULT 2000); CREATE TABLE a (x INT)', true, '2 statements executed successfully. 0 rows affected. (0.00ms)'],
      ['SHOW TABLES', true, [['a'], ['b']]],
      ['DESCRIBE b', true, [['id', 'INTEGER', 'YES', 'PRI', 'NULL'], ['title', 'TEXT', 'NO', '', 'NULL'], ['yr', 'INTEGER', 'YES', '', '2000']]],
      ['RENAME DATABASE default TO d2', false, 'Cannot rename the default database'],
      ['RENAME DATABASE shop TO store', true, [['Renamed', 'shop', 'store']]],
      ['DROP DATABASE default', false, 'Cannot drop the default database'],
      ['GRANT ALL ON *.* TO bob', true, [['Not Supported', 'User privileges (CREATE USER, GRANT, REVOKE) are not supported in SQLite. SQLite is a file-based database without user management.']]],
      ['COMMIT', true, [['No active transaction to commit']]],
      ['ROLLBACK', true, [['No active transaction to rollback']]],
      ['SELECT * FROM a', true, 'Query executed successfully. No rows returned. (0.00ms)'],
      ['SELECT nope FROM a', false, 'no such column: nope'],
      ['-- nothing\n/* here */', false, 'No valid SQL statements found (only comments detected)'],
    ];
    for (const [sql, ok, want] of cases) {
      const out = lab.run(sql);
      expect(out.ok, sql).toBe(ok);
      if (typeof want === 'string') expect(out.message, sql).toBe(want);
      else expect(out.result?.rows, sql).toEqual(want);
    }
    expect(lab.current).toBe('store');
    expect(lab.run('DROP DATABASE store').ok).toBe(true);
    expect(lab.current).toBe('default');
  });

  it('counts the rows changed by statements without a result, and stops at the first error', () => {
    const lab = fresh();
    const out = lab.run('CREATE TABLE t (a INT); INSERT INTO t VALUES (1), (2); UPDATE t SET a = a + 1; CREATE TABLE u (b INT)');
    expect(out.message).toBe('4 statements executed successfully. 4 rows affected. (0.00ms)');
    expect(lab.run('INSERT INTO t VALUES (9); SELECT * FROM missing; INSERT INTO t VALUES (10)').message).toBe('no such table: missing');
    expect(rowsOf(lab, 'SELECT a FROM t ORDER BY a')).toEqual([[2], [3], [9]]);
  });

  it('keeps literals whole through the split and the rewrite', () => {
    const lab = fresh();
    lab.run("CREATE TABLE t (v VARCHAR(40)); INSERT INTO t VALUES ('my date; now()'); INSERT INTO t VALUES ('a;b -- c')");
    expect(rowsOf(lab, 'SELECT v FROM t')).toEqual([['my date; now()'], ['a;b -- c']]);
  });

  it('holds the database, table and row limits', () => {
    const lab = fresh();
    for (let i = 1; i < 15; i++) expect(lab.run(`CREATE DATABASE d${i}`).ok).toBe(true);
    expect(lab.run('CREATE DATABASE d15').message).toBe('Database limit reached! Maximum 15 databases allowed.');

    const tables = Array.from({ length: 30 }, (_, i) => `CREATE TABLE t${i} (a INT);`).join('\n');
    expect(lab.run(tables).ok).toBe(true);
    expect(lab.run('CREATE TABLE t30 (a INT)').message).toBe(
      'Table limit reached! Maximum 30 tables allowed per database. Current database has 30 tables.',
    );

    const hundred = Array.from({ length: 100 }, (_, i) => `(${i})`).join(', ');
    expect(lab.run(`INSERT INTO t0 VALUES ${hundred}`).ok).toBe(true);
    expect(lab.run('INSERT INTO t0 VALUES (101)').message).toBe(
      "Row limit reached! Maximum 100 rows allowed per table. Table 't0' has 100 rows. Cannot insert 1 more row.",
    );
    expect(lab.run('INSERT INTO nowhere VALUES (1)').message).toBe('no such table: nowhere');
  });
});

describe('the stored copy', () => {
  it('survives a reopening; an unreadable store gives an empty default', () => {
    const storage = memoryStorage();
    const lab = fresh(storage);
    lab.run("CREATE DATABASE shop; USE shop; CREATE TABLE p (n TEXT); INSERT INTO p VALUES ('pen')");
    expect(lab.save()).toBe(true);
    const again = fresh(storage);
    expect(again.names()).toEqual(['default', 'shop']);
    again.use('shop');
    expect(rowsOf(again, 'SELECT n FROM p')).toEqual([['pen']]);

    for (const stored of ['not json', '[1,2]', JSON.stringify({ default: [1, 2, 3], other: 'x' })]) {
      const lab2 = fresh(memoryStorage({ [databasesKey]: stored }));
      expect(lab2.names(), stored).toEqual(['default']);
      expect(lab2.tables()).toEqual([]);
    }
  });

  it.each([
    ['COMMIT', [[1], [2]]],
    ['ROLLBACK', [[1]]],
  ])('a transaction left open over a write-back, then %s', (end, rows) => {
    const storage = memoryStorage();
    const lab = fresh(storage);
    lab.run('CREATE TABLE t (a INT); INSERT INTO t VALUES (1); START TRANSACTION; INSERT INTO t VALUES (2)');
    expect(lab.save()).toBe(true);
    expect(rowsOf(fresh(storage), 'SELECT a FROM t'), 'the stored copy is the one from before the transaction').toEqual([[1]]);
    expect(lab.run('START TRANSACTION').result?.rows).toEqual([['ℹ️ Transaction already active']]);
    expect(lab.run(end).result?.rows).toEqual([[end === 'COMMIT' ? 'Transaction committed' : 'Transaction rolled back']]);
    lab.save();
    expect(rowsOf(fresh(storage), 'SELECT a FROM t')).toEqual(rows);
  });

  it('stores each database as base64 text, and still reads the earlier array of numbers', () => {
    const source = fresh();
    source.run("CREATE TABLE t (a BLOB); INSERT INTO t VALUES (x'00ff0a'), ('é')");
    const file = source.exportCurrent().bytes;
    const forms: [string, unknown][] = [
      ['base64 text', bytesToBase64(file)],
      ['array of numbers', Array.from(file)],
    ];
    for (const [form, value] of forms) {
      const storage = memoryStorage({ [databasesKey]: JSON.stringify({ default: value, gone: 'bm90IGEgZGF0YWJhc2U=' }) });
      const lab = fresh(storage);
      expect(lab.names(), form).toEqual(['default']);
      expect(rowsOf(lab, 'SELECT hex(a) FROM t'), form).toEqual([['00FF0A'], ['C3A9']]);
      expect(lab.save()).toBe(true);
      expect(storage.writes, `${form}: written again without the database that no longer reads`).toBe(1);
      const stored = JSON.parse(storage.data.get(databasesKey)!);
      expect(Object.keys(stored)).toEqual(['default']);
      expect(typeof stored.default, form).toBe('string');
      expect(rowsOf(SqlLab.open(SQL, storage), 'SELECT hex(a) FROM t'), form).toEqual([['00FF0A'], ['C3A9']]);
      expect(new TextDecoder().decode(base64ToBytes(stored.default).slice(0, 15))).toBe('SQLite format 3');
    }
  });

  it('marks a database as changed by what may write to it, and exports only marked ones', () => {
    const storage = memoryStorage();
    const lab = fresh(storage);
    lab.run('CREATE DATABASE shop; USE shop; CREATE TABLE p (n TEXT); USE default; CREATE TABLE t (a INT)');
    expect(lab.save()).toBe(true);
    const exports = new Map<string, number>();
    for (const [name, db] of lab.databases) {
      const real = db.export.bind(db);
      db.export = () => {
        exports.set(name, (exports.get(name) ?? 0) + 1);
        return real();
      };
    }
    const cases: [string, boolean][] = [
      ['SELECT 1', false],
      ['SELECT * FROM t', false],
      ['SHOW TABLES; SHOW DATABASES; DESCRIBE t', false],
      ['SELECT nope FROM t', false],
      ['INSERT INTO t VALUES (1)', true],
      ['UPDATE t SET a = 2', true],
      ['DELETE FROM t', true],
      ['CREATE TABLE u (b INT)', true],
      ['DROP TABLE u', true],
      ['CREATE INDEX i ON t (a)', true],
      ['INSERT INTO missing VALUES (1)', true],
      ['PRAGMA user_version = 3', true],
      ['WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x', true],
    ];
    for (const [sql, dirty] of cases) {
      const writes = storage.writes;
      lab.run(sql);
      expect(lab.isDirty('default'), sql).toBe(dirty);
      expect(lab.save()).toBe(true);
      expect(lab.isDirty('default'), sql).toBe(false);
      expect(storage.writes - writes, `${sql}: written only when changed`).toBe(dirty ? 1 : 0);
    }
    expect(exports.get('shop'), 'the untouched database is never exported again').toBeUndefined();
        expect(lab.run('PRAGMA user_version').result?.rows).toEqual([[3]]);
    lab.save();
    lab.use('shop');
    lab.run("INSERT INTO p VALUES ('pen')");
    expect([lab.isDirty('shop'), lab.isDirty('default')]).toEqual([true, false]);
    lab.save();
    expect(exports.get('shop')).toBe(1);
    // every changing case, and the PRAGMA read (anything but a SELECT counts as a change)
    expect(exports.get('default')).toBe(cases.filter(([, d]) => d).length + 1);
    const again = fresh(storage);
    again.use('shop');
    expect(rowsOf(again, 'SELECT n FROM p')).toEqual([['pen']]);
  });

  it('stores renamed, dropped, imported and cleared databases', () => {
    const storage = memoryStorage();
    const lab = fresh(storage);
    lab.run('CREATE DATABASE a; CREATE DATABASE b; USE a; CREATE TABLE t (x INT)');
    lab.save();
    const stored = () => Object.keys(JSON.parse(storage.data.get(databasesKey)!));
    expect(stored()).toEqual(['default', 'a', 'b']);
    lab.run('RENAME DATABASE a TO c');
    lab.save();
    expect(stored()).toEqual(['default', 'c', 'b']);
    expect(fresh(storage).names()).toEqual(['default', 'c', 'b']);
    lab.run('DROP DATABASE b');
    lab.save();
    expect(stored()).toEqual(['default', 'c']);
    lab.clearCurrent();
    expect(lab.isDirty('c')).toBe(true);
    lab.save();
    const reopened = fresh(storage);
    reopened.use('c');
    expect(reopened.tables()).toEqual([]);
  });

  it('reports a refused write and keeps the work in memory', () => {
    const lab = fresh(memoryStorage({}, { full: true }));
    lab.run('CREATE TABLE t (a INT)');
    expect(lab.save()).toBe(false);
    expect(lab.tables()).toEqual(['t']);
  });

  it('tries a refused write again at the next write-back, even with nothing new', () => {
    const storage = memoryStorage({}, { full: true });
    const lab = fresh(storage);
    lab.run('CREATE TABLE t (a INT)');
    expect(lab.save()).toBe(false);
    storage.full = false;
    lab.run('SELECT 1');
    expect(lab.save()).toBe(true);
    expect(fresh(storage).tables()).toEqual(['t']);
  });

  it.each(['BEGIN TRANSACTION', 'BEGIN', 'SAVEPOINT s1'])('an export inside an open transaction (%s) is the committed file, and says so', (begin) => {
    const lab = fresh();
    lab.run('CREATE TABLE t (a INT); INSERT INTO t VALUES (1)');
    lab.run(`${begin}; INSERT INTO t VALUES (2)`);
    const { bytes, uncommitted } = lab.exportCurrent();
    expect(uncommitted).toBe(true);
    const copy = fresh();
    copy.importIntoCurrent(bytes);
    expect(rowsOf(copy, 'SELECT a FROM t')).toEqual([[1]]);
    // the transaction goes on as it was
    expect(rowsOf(lab, 'SELECT a FROM t')).toEqual([[1], [2]]);
    lab.run('COMMIT');
    expect(lab.exportCurrent().uncommitted).toBe(false);
    copy.importIntoCurrent(lab.exportCurrent().bytes);
    expect(rowsOf(copy, 'SELECT a FROM t')).toEqual([[1], [2]]);
  });

  it('imports only SQLite files, clears and deletes', () => {
    const source = fresh();
    source.run("CREATE TABLE `my table` (a INT); INSERT INTO `my table` VALUES (7)");
    const { bytes: file, uncommitted } = source.exportCurrent();
    expect(new TextDecoder().decode(file.slice(0, 15))).toBe('SQLite format 3');
    expect(uncommitted).toBe(false);

    const lab = fresh();
    lab.run('CREATE TABLE keep (a INT)');
    expect(() => lab.importIntoCurrent(new TextEncoder().encode('just some text, renamed to .db'))).toThrow();
    expect(lab.tables()).toEqual(['keep']);
    lab.importIntoCurrent(file);
    expect(lab.tables()).toEqual(['my table']);
    expect(lab.viewTable('my table').result.rows).toEqual([[7]]);
    lab.clearCurrent();
    expect(lab.tables()).toEqual([]);
    expect(() => lab.deleteDatabase('default')).toThrow('Cannot delete the default database');
    lab.run('CREATE DATABASE x; USE x');
    lab.deleteDatabase('x');
    expect([lab.names(), lab.current]).toEqual([['default'], 'default']);
  });
});
