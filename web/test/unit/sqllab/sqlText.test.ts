// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  insertedRowGroups, insertTarget, modifyColumnComment, removeComments, rewriteStatement, runMessages, splitStatements,
} from '@/features/sqllab/sqlText';

describe('the MySQL-to-SQLite rewrite', () => {
  it.each([
    ['CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20))', 'CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT)'],
    ['CREATE TABLE t (id int primary key auto_increment)', 'CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT)'],
    ['created DATETIME DEFAULT CURRENT_TIMESTAMP', "created TEXT DEFAULT (datetime('now'))"],
    ['SELECT * FROM a RIGHT JOIN b ON a.id = b.id WHERE b.x = 1', 'SELECT * FROM b LEFT JOIN a ON a.id = b.id WHERE b.x = 1'],
    ['SELECT * FROM a RIGHT OUTER JOIN b ON a.id = b.id', 'SELECT * FROM b LEFT JOIN a ON a.id = b.id'],
    ['SELECT * FROM a x RIGHT JOIN b ON x.id = b.id', 'SELECT * FROM a x RIGHT JOIN b ON x.id = b.id'],
    ['RENAME TABLE old_t TO new_t', 'ALTER TABLE old_t RENAME TO new_t'],
    ['DROP INDEX idx ON t', 'DROP INDEX idx'],
    ['BEGIN WORK', 'BEGIN TRANSACTION'],
    ['TRUNCATE TABLE logs', 'DELETE FROM logs'],
    ['ALTER TABLE t CHANGE old_name new_name VARCHAR(50) NOT NULL', 'ALTER TABLE t RENAME COLUMN old_name TO new_name'],
    ['ALTER TABLE t CHANGE COLUMN a b INT', 'ALTER TABLE t RENAME COLUMN a TO b'],
    ['CREATE TABLE n (a TINYINT, b SMALLINT, c MEDIUMINT, d BIGINT UNSIGNED ZEROFILL)', 'CREATE TABLE n (a INTEGER, b INTEGER, c INTEGER, d INTEGER )'],
    ['CREATE TABLE r (a DOUBLE, b FLOAT, c DECIMAL(10, 2), d NUMERIC(5,1))', 'CREATE TABLE r (a REAL, b REAL, c REAL, d REAL)'],
    ['CREATE TABLE f (a BOOLEAN, b BOOL, c CHAR(3), d YEAR)', 'CREATE TABLE f (a INTEGER, b INTEGER, c TEXT, d INTEGER)'],
    ['CREATE TABLE d (a DATE, b TIME, c TIMESTAMP, e datetime)', 'CREATE TABLE d (a TEXT, b TEXT, c TEXT, e TEXT)'],
    ["CREATE TABLE e (s ENUM('a','b)'), k SET('x','y'))", 'CREATE TABLE e (s TEXT, k TEXT)'],
    ['CREATE TABLE x (a TINYTEXT, b MEDIUMTEXT, c LONGTEXT, d TINYBLOB, e MEDIUMBLOB, f LONGBLOB)', 'CREATE TABLE x (a TEXT, b TEXT, c TEXT, d BLOB, e BLOB, f BLOB)'],
    ['CREATE TABLE t (a INT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin', 'CREATE TABLE t (a INTEGER)'],
    ['SELECT NOW(), CURRENT_TIMESTAMP, CURDATE(), CURTIME()', "SELECT datetime('now'), datetime('now'), date('now'), time('now')"],
    ['SELECT `name`, `order` FROM `people`', 'SELECT name, order FROM people'],
    ['SELECT `first name` FROM t', 'SELECT "first name" FROM t'],
    ['  SELECT\n\t1 ,   2  ', 'SELECT 1 , 2'],
    // literals stay exactly as typed
    ["INSERT INTO t VALUES ('my date')", "INSERT INTO t VALUES ('my date')"],
    ["INSERT INTO t VALUES ('now()', 'INT', 'it''s  DATE')", "INSERT INTO t VALUES ('now()', 'INT', 'it''s  DATE')"],
    ['SELECT "a  b" FROM t', 'SELECT "a  b" FROM t'],
    ["SELECT * FROM a RIGHT JOIN b ON a.k = 'x WHERE y' ORDER BY 1", "SELECT * FROM b LEFT JOIN a ON a.k = 'x WHERE y' ORDER BY 1"],
  ])('%s', (input, output) => {
    expect(rewriteStatement(input)).toBe(output);
  });

  it('turns ALTER TABLE ... MODIFY into comment lines only', () => {
    const out = rewriteStatement('ALTER TABLE t MODIFY name VARCHAR(100)');
    expect(out).toBe(modifyColumnComment);
    expect(out.split('\n').every((line) => line.startsWith('--'))).toBe(true);
  });
});

describe('comments and statements', () => {
  it.each([
    ['SELECT 1; -- note', ['SELECT 1']],
    ["SELECT '-- not a comment' AS a; -- a comment", ["SELECT '-- not a comment' AS a"]],
    ['SELECT "a--b"', ['SELECT "a--b"']],
    ["INSERT INTO t VALUES ('a;b')", ["INSERT INTO t VALUES ('a;b')"]],
    ['SELECT 1 /* ; */; SELECT 2', ['SELECT 1', 'SELECT 2']],
    ["SELECT 'it''s; fine'; ;\n SELECT `x;y` FROM t", ["SELECT 'it''s; fine'", 'SELECT `x;y` FROM t']],
    ['/* header\n spanning lines */ CREATE TABLE t (a INT);\n-- trailing\nINSERT INTO t VALUES (1);', ['CREATE TABLE t (a INT)', 'INSERT INTO t VALUES (1)']],
    ['-- only\n/* comments */', []],
  ])('%j', (text, statements) => {
    expect(splitStatements(removeComments(text))).toEqual(statements);
  });
});

describe('the row limit count', () => {
  it.each([
    ['INSERT INTO t VALUES (1)', 1],
    ['INSERT INTO t VALUES (1), (2), (3)', 1],
    ['INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); INSERT INTO t VALUES(3)', 3],
    ["INSERT INTO t VALUES ('VALUES (x)')", 1],
    ['INSERT INTO t SELECT * FROM u', 1],
  ])('%s counts %i', (sql, n) => {
    expect(insertedRowGroups(sql)).toBe(n);
  });

  it.each([
    ['INSERT INTO people VALUES (1)', 'people'],
    ['insert into `my people` (a) values (1)', 'my people'],
    ['SELECT 1', null],
  ])('%s writes into %s', (sql, table) => {
    expect(insertTarget(sql)).toBe(table);
  });
});

describe('run messages', () => {
  it.each([
    [runMessages.rows(3, 1.234), 'Query executed successfully. 3 rows returned. (1.23ms)'],
    [runMessages.rows(1, 0.2), 'Query executed successfully. 1 row returned. (0.20ms)'],
    [runMessages.noRows(0.5), 'Query executed successfully. No rows returned. (0.50ms)'],
    [runMessages.statements(2, 4, 12), '2 statements executed successfully. 4 rows affected. (12.00ms)'],
    [runMessages.statements(1, 1, 3), '1 statement executed successfully. 1 row affected. (3.00ms)'],
  ])('%s', (got, want) => {
    expect(got).toBe(want);
  });
});
