// One entry of the native test list, flattened into the row the online-test pages work with.

export interface TestAttempt {
  ta_id: string;
  ta_test_id: string;
  ta_updated_at: string;
}

export interface TestRow {
  ot_id: string;
  ot_title: string;
  ot_desc: string;
  ot_total_marks: number;
  ot_duration: number;
  ot_negative_marking: number;
  ot_passing_percentage: number;
  /** −1 means no limit. */
  ot_maximum_attempts: number;
  ot_start_date: string;
  ot_end_date: string;
  ot_result_declared: boolean;
  ot_no_of_questions: number;
  total_attempts: number;
  attempt_ids: string[];
  attempted_at: string[];
  attempts: TestAttempt[];
  /** `details` as the server sent it; the test page reads its questions. */
  details: unknown;
}

export type TestStatus = 'live' | 'upcoming' | 'ended';

// Readers of server values, shared by the online-test records.
export const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

export const text = (v: unknown): string => (v === null || v === undefined ? '' : String(v));

export const num = (v: unknown): number => {
  if (v === null || v === undefined || v === '') return 0;
  const n = typeof v === 'number' ? v : Number(String(v).trim());
  return Number.isFinite(n) ? n : 0;
};

export const flag = (v: unknown): boolean => v === true || (typeof v === 'string' && v.trim().toLowerCase() === 'true') || num(v) > 0;

const list = (v: unknown): string[] =>
  Array.isArray(v)
    ? v.map(text).filter((s) => s !== '')
    : text(v)
        .split(',')
        .map((s) => s.trim())
        .filter((s) => s !== '');

function attemptsOf(v: unknown): TestAttempt[] {
  if (!Array.isArray(v)) return [];
  return v
    .map((a) => (isObject(a) && isObject(a.TestAttemptOverview) ? a.TestAttemptOverview : isObject(a) ? a : null))
    .filter((a): a is Record<string, unknown> => a !== null)
    .map((a) => ({ ta_id: text(a.ta_id), ta_test_id: text(a.ta_test_id), ta_updated_at: text(a.ta_updated_at) }));
}

/** The entry's overview (or the entry itself when it has none) with empty texts and 0 numbers as defaults. */
export function flattenTest(entry: unknown): TestRow {
  const e = isObject(entry) ? entry : {};
  const o = isObject(e.overview) ? e.overview : e;
  return {
    ot_id: text(o.ot_id),
    ot_title: text(o.ot_title),
    ot_desc: text(o.ot_desc),
    ot_total_marks: num(o.ot_total_marks),
    ot_duration: num(o.ot_duration),
    ot_negative_marking: num(o.ot_negative_marking),
    ot_passing_percentage: num(o.ot_passing_percentage),
    ot_maximum_attempts: num(o.ot_maximum_attempts),
    ot_start_date: text(o.ot_start_date),
    ot_end_date: text(o.ot_end_date),
    ot_result_declared: flag(o.ot_result_declared),
    ot_no_of_questions: num(o.ot_no_of_questions),
    total_attempts: num(o.total_attempts),
    attempt_ids: list(o.attempt_ids),
    attempted_at: list(o.attempted_at),
    attempts: attemptsOf(e.attempts),
    details: e.details ?? null,
  };
}

/** The rows of a list value: an array, or the JSON text of one; anything else is no rows. */
export function flattenList(value: unknown): TestRow[] {
  let v = value;
  if (typeof v === 'string') {
    try {
      v = JSON.parse(v);
    } catch {
      return [];
    }
  }
  return Array.isArray(v) ? v.map(flattenTest) : [];
}

/** Milliseconds of a server date, or null when it is missing or not a date. */
export function dateMs(value: string): number | null {
  if (!value.trim()) return null;
  const ms = Date.parse(value);
  return Number.isFinite(ms) ? ms : null;
}

/** Live within both bounds (inclusive), Upcoming before the start, Ended after the end; null when the dates say none. */
export function testStatus(row: Pick<TestRow, 'ot_start_date' | 'ot_end_date'>, now: number): TestStatus | null {
  const start = dateMs(row.ot_start_date);
  const end = dateMs(row.ot_end_date);
  if (start !== null && end !== null && start <= now && now <= end) return 'live';
  if (start !== null && start > now) return 'upcoming';
  if (end !== null && end < now) return 'ended';
  return null;
}

/** Live rows, then Upcoming, then Ended, each in list order; rows without a status are left out. */
export function orderByStatus(rows: readonly TestRow[], now: number): { row: TestRow; status: TestStatus }[] {
  const order: TestStatus[] = ['live', 'upcoming', 'ended'];
  const withStatus = rows.map((row) => ({ row, status: testStatus(row, now) }));
  return order.flatMap((s) => withStatus.filter((r): r is { row: TestRow; status: TestStatus } => r.status === s));
}

export const attempted = (row: TestRow): boolean => row.total_attempts > 0 || row.attempts.length > 0 || row.attempt_ids.length > 0;

/** The newest attempt's id: by the attempts' update times, else the last of `attempt_ids`. */
export function lastAttemptId(row: TestRow): string | null {
  const dated = row.attempts.filter((a) => a.ta_id !== '');
  if (dated.length) {
    const time = (a: TestAttempt) => dateMs(a.ta_updated_at) ?? -Infinity;
    return dated.reduce((best, a) => (time(a) >= time(best) ? a : best)).ta_id;
  }
  return row.attempt_ids.at(-1) ?? null;
}

/** The row of a test id (compared as text). */
export const findTest = (rows: readonly TestRow[], id: unknown): TestRow | undefined => rows.find((r) => r.ot_id === String(id));
