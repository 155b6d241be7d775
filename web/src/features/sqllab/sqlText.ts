// Text work on the SQL lab's queries: comments, statements and the MySQL-to-SQLite rewrite.
// Quoted strings, quoted names and comments are found first, so that nothing inside a literal
// is ever split, rewritten or squeezed.
import { counted } from '@/lib/counted';

type Kind = 'code' | 'single' | 'double' | 'backquote' | 'line' | 'block';
interface Token {
  kind: Kind;
  text: string;
}

const quoteKinds: Record<string, Kind> = { "'": 'single', '"': 'double', '`': 'backquote' };

/** Splits SQL into code, quoted pieces (a doubled quote stays inside) and comments. */
function tokenize(sql: string): Token[] {
  const out: Token[] = [];
  let start = 0; // start of the pending code
  let i = 0;
  const piece = (kind: Kind, end: number) => {
    if (i > start) out.push({ kind: 'code', text: sql.slice(start, i) });
    out.push({ kind, text: sql.slice(i, end) });
    i = start = end;
  };
  while (i < sql.length) {
    const c = sql[i];
    const quote = quoteKinds[c];
    if (quote) {
      let j = i + 1;
      for (;;) {
        const k = sql.indexOf(c, j);
        if (k < 0) {
          j = sql.length;
          break;
        }
        if (sql[k + 1] === c) {
          j = k + 2;
          continue;
        }
        j = k + 1;
        break;
      }
      piece(quote, j);
    } else if (c === '-' && sql[i + 1] === '-') {
      const k = sql.indexOf('\n', i);
      piece('line', k < 0 ? sql.length : k);
    } else if (c === '/' && sql[i + 1] === '*') {
      const k = sql.indexOf('*/', i + 2);
      piece('block', k < 0 ? sql.length : k + 2);
    } else i++;
  }
  if (i > start) out.push({ kind: 'code', text: sql.slice(start, i) });
  return out;
}

const isComment = (t: Token) => t.kind === 'line' || t.kind === 'block';

/** The text without its comments; a block comment leaves a space, as SQL reads it. */
export function removeComments(sql: string): string {
  return tokenize(sql)
    .map((t) => (t.kind === 'line' ? '' : t.kind === 'block' ? ' ' : t.text))
    .join('');
}

/** The trimmed, non-empty statements between the semicolons outside quotes and comments. */
export function splitStatements(sql: string): string[] {
  const out: string[] = [];
  let current = '';
  const end = () => {
    const s = current.trim();
    if (s) out.push(s);
    current = '';
  };
  for (const t of tokenize(sql)) {
    if (isComment(t)) {
      current += t.kind === 'block' ? ' ' : '';
      continue;
    }
    if (t.kind !== 'code') {
      current += t.text;
      continue;
    }
    const parts = t.text.split(';');
    parts.forEach((p, n) => {
      if (n > 0) end();
      current += p;
    });
  }
  end();
  return out;
}

// Quoted pieces stand in the text as \uE000{n}\uE001 while the rules run: no letters, no space.
const held = /\uE000(\d+)\uE001/g;
const N = String.raw`(?:\uE000\d+\uE001|[\w$.]+)`;

/** A backquoted name without its backquotes; one that is not a plain name keeps standard quotes. */
function unquoteName(text: string): string {
  const inner = (text.endsWith('`') && text.length > 1 ? text.slice(1, -1) : text.slice(1)).replace(/``/g, '`');
  return /^[A-Za-z_][\w$]*$/.test(inner) ? inner : `"${inner.replace(/"/g, '""')}"`;
}

function mask(sql: string): { text: string; kept: string[] } {
  const kept: string[] = [];
  let text = '';
  for (const t of tokenize(sql)) {
    if (t.kind === 'code') text += t.text;
    else if (isComment(t)) text += ' ';
    else {
      text += `\uE000${kept.length}\uE001`;
      kept.push(t.kind === 'backquote' ? unquoteName(t.text) : t.text);
    }
  }
  return { text, kept };
}

const unmask = (text: string, kept: string[]) => text.replace(held, (_, n: string) => kept[Number(n)] ?? '');

export const modifyColumnComment = [
  '-- SQLite cannot change the type of a column with ALTER TABLE ... MODIFY.',
  '-- To change it: create a new table with the new column type,',
  '-- copy the rows into it (INSERT INTO new_table SELECT ... FROM old_table),',
  '-- drop the old table and rename the new one (ALTER TABLE new_table RENAME TO old_table).',
].join('\n');

type Rule = [RegExp, string];
const re = (source: string) => new RegExp(source, 'gi');

const rightJoin: Rule = [
  re(String.raw`\bFROM\s+(${N})\s+RIGHT\s+(?:OUTER\s+)?JOIN\s+(${N})\s+ON\s+([\s\S]+?)(\s+(?:WHERE|GROUP|ORDER|LIMIT)\b|;|$)`),
  'FROM $2 LEFT JOIN $1 ON $3$4',
];
const beforeChange: Rule[] = [
  rightJoin,
  [re(String.raw`\bRENAME\s+TABLE\s+(${N})\s+TO\s+(${N})`), 'ALTER TABLE $1 RENAME TO $2'],
  [re(String.raw`\bDROP\s+INDEX\s+(${N})\s+ON\s+${N}`), 'DROP INDEX $1'],
  [re(String.raw`\bSTART\s+TRANSACTION\b|\bBEGIN\s+WORK\b`), 'BEGIN TRANSACTION'],
  [re(String.raw`\bTRUNCATE\s+TABLE\s+`), 'DELETE FROM '],
];
const change = re(String.raw`\bALTER\s+TABLE\s+(${N})\s+CHANGE\s+(?:COLUMN\s+)?(${N})\s+(${N})[^;]*`);
const modify = new RegExp(String.raw`\bALTER\s+TABLE\s+${N}\s+MODIFY\b`, 'i');
const afterChange: Rule[] = [
  [re(String.raw`(${N})\s+INT\s+AUTO_INCREMENT\s+PRIMARY\s+KEY\b`), '$1 INTEGER PRIMARY KEY AUTOINCREMENT'],
  [re(String.raw`(${N})\s+INT\s+PRIMARY\s+KEY\s+AUTO_INCREMENT\b`), '$1 INTEGER PRIMARY KEY AUTOINCREMENT'],
  [re(String.raw`\bINT\b`), 'INTEGER'],
  [re(String.raw`\bAUTO_INCREMENT\b`), 'AUTOINCREMENT'],
  [re(String.raw`\b(?:VARCHAR|CHAR)\s*\(\s*\d+\s*\)`), 'TEXT'],
  [re(String.raw`\b(?:TINYINT|SMALLINT|MEDIUMINT|BIGINT)\b`), 'INTEGER'],
  [re(String.raw`\b(?:DOUBLE|FLOAT)\b|\b(?:DECIMAL|NUMERIC)\s*\(\s*\d+\s*,\s*\d+\s*\)`), 'REAL'],
  [re(String.raw`\bBOOL(?:EAN)?\b`), 'INTEGER'],
  [re(String.raw`\b(?:DATETIME|TIMESTAMP|DATE|TIME)\b`), 'TEXT'],
  [re(String.raw`\bYEAR\b`), 'INTEGER'],
  [re(String.raw`\b(?:ENUM|SET)\s*\([^)]*\)`), 'TEXT'],
  [re(String.raw`\b(?:TINY|MEDIUM|LONG)TEXT\b`), 'TEXT'],
  [re(String.raw`\b(?:TINY|MEDIUM|LONG)BLOB\b`), 'BLOB'],
  [re(String.raw`\b(?:UNSIGNED|ZEROFILL)\b|\bENGINE\s*=\s*\w+|\bDEFAULT\s+CHARSET\s*=\s*\w+|\bCOLLATE\s*=\s*\w+`), ''],
  [re(String.raw`\bDEFAULT\s+CURRENT_TIMESTAMP\b`), "DEFAULT (datetime('now'))"],
  [re(String.raw`\bCURRENT_TIMESTAMP\b|\bNOW\s*\(\s*\)`), "datetime('now')"],
  [re(String.raw`\bCURDATE\s*\(\s*\)`), "date('now')"],
  [re(String.raw`\bCURTIME\s*\(\s*\)`), "time('now')"],
];

const apply = (text: string, rules: Rule[]) => rules.reduce((t, [pattern, to]) => t.replace(pattern, to), text);

/** One MySQL-flavoured statement as SQLite reads it; literals and comments are left as they are. */
export function rewriteStatement(sql: string): string {
  const { text, kept } = mask(sql);
  let t = apply(text, beforeChange);
  const changed = change.test(t);
  change.lastIndex = 0;
  if (changed) t = t.replace(change, 'ALTER TABLE $1 RENAME COLUMN $2 TO $3');
  else if (modify.test(t)) return modifyColumnComment;
  t = apply(t, afterChange);
  return unmask(t.replace(/\s+/g, ' ').trim(), kept);
}

/** Rows an INSERT adds for the row limit: its "VALUES (" groups outside quotes, at least 1. */
export function insertedRowGroups(sql: string): number {
  return Math.max(1, mask(sql).text.match(/\bVALUES\s*\(/gi)?.length ?? 0);
}

/** The name an INSERT writes into, without quotes; null for another statement. */
export function insertTarget(sql: string): string | null {
  const m = /^\s*INSERT\s+INTO\s+((?:`[^`]*`|"[^"]*"|\[[^\]]*\]|[\w$.]+))/i.exec(sql);
  return m ? stripQuotes(m[1]) : null;
}

/** A name as written in a statement, without one pair of surrounding quotes. */
export function stripQuotes(name: string): string {
  const m = /^(?:`(.*)`|"(.*)"|'(.*)'|\[(.*)\])$/s.exec(name);
  return m ? (m[1] ?? m[2] ?? m[3] ?? m[4]) : name;
}

/** A name as an SQLite identifier, so that any table name reads as that name. */
export function quoteIdentifier(name: string): string {
  return `"${name.replace(/"/g, '""')}"`;
}

const ms = (t: number) => `${t.toFixed(2)}ms`;
export const runMessages = {
  rows: (n: number, t: number) => `Query executed successfully. ${counted(n, 'row')} returned. (${ms(t)})`,
  noRows: (t: number) => `Query executed successfully. No rows returned. (${ms(t)})`,
  statements: (k: number, r: number, t: number) => `${counted(k, 'statement')} executed successfully. ${counted(r, 'row')} affected. (${ms(t)})`,
};
