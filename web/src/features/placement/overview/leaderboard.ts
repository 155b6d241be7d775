// The campus leaderboard: its three views, the order of the rows and the learner's standing texts.
import { isObject, num, rowsOf, text, type Row } from '../records';

export type BoardView = 'top' | 'tests' | 'accuracy';

export const boardViews: { value: BoardView; label: string; noun: string; sort: string | null }[] = [
  { value: 'top', label: 'Top scores', noun: 'average score', sort: null },
  { value: 'tests', label: 'Most tests', noun: 'tests taken', sort: 'tests' },
  { value: 'accuracy', label: 'Most accurate', noun: 'accuracy', sort: 'accuracy' },
];

export interface BoardRow {
  userId: string;
  rank: number;
  first: string;
  last: string;
  picture: string | null;
  average: number;
  tests: number;
  accuracy: number | null;
}

export interface Board {
  rows: BoardRow[];
  rankedTotal: number;
  minTests: number;
  limit: number | null;
  me: BoardRow | null;
  /** Tests taken by the learner, also before a row of theirs exists. */
  myTests: number;
}

const averageOf = (r: Row) => {
  const avg = num(r.average_percentage);
  if (avg !== null) return avg;
  const total = num(r.total_percentage);
  const taken = num(r.total_test_taken) ?? 0;
  return total !== null && taken > 0 ? total / taken : 0;
};

function readRow(r: Row): BoardRow {
  const full = text(r.name ?? r.full_name).trim();
  const first = text(r.first_name ?? r.u_first_name).trim() || full.split(/\s+/)[0] || '';
  const last = text(r.last_name ?? r.u_last_name).trim() || (full ? full.split(/\s+/).slice(1).join(' ') : '');
  const pic = text(r.profile_pic ?? r.picture ?? r.image).trim();
  return {
    userId: text(r.user_id),
    rank: num(r.rank) ?? 0,
    first,
    last,
    picture: /^(https?:\/\/|\/)/i.test(pic) ? pic : null,
    average: averageOf(r),
    tests: num(r.total_test_taken) ?? 0,
    accuracy: num(r.total_accuracy),
  };
}

const sorters: Record<BoardView, (a: BoardRow, b: BoardRow) => number> = {
  top: (a, b) => b.average - a.average,
  tests: (a, b) => b.tests - a.tests,
  accuracy: (a, b) => (a.accuracy === null ? (b.accuracy === null ? 0 : 1) : b.accuracy === null ? -1 : b.accuracy - a.accuracy),
};

/**
 * The rows of a rankings reply for a view: the server's ranks when the reply is for that view and
 * carries them, else sorted here with positions as ranks.
 */
export function readBoard(body: unknown, view: BoardView, replyView: BoardView, userId: number): Board {
  const b = isObject(body) ? body : {};
  const raw = rowsOf(body).map(readRow);
  const minTests = num(b.min_tests) ?? 3;
  const serverRanks = replyView === view && raw.length > 0 && raw.every((r) => r.rank > 0);
  const rows = serverRanks
    ? [...raw].sort((x, y) => x.rank - y.rank)
    : [...raw].sort(sorters[view]).map((r, i) => ({ ...r, rank: i + 1 }));
  const rankedTotal = serverRanks ? num(b.ranked_total) ?? rows.length : rows.length;
  const meRaw = isObject(b.me) ? readRow(b.me) : null;
  const mine = rows.find((r) => userId > 0 && r.userId === String(userId));
  const me = mine ?? (meRaw && (serverRanks || !meRaw.rank) ? meRaw : meRaw ? { ...meRaw, rank: 0 } : null);
  return { rows, rankedTotal, minTests, limit: num(b.limit), me, myTests: me?.tests ?? 0 };
}

const ranked = (board: Board) => Boolean(board.me && board.me.rank > 0 && board.me.tests >= board.minTests);

/** p = (n − rank) / (n − 1) × 100, rounded. */
export const aheadOf = (rank: number, n: number) => (n > 1 ? Math.round(((n - rank) / (n - 1)) * 100) : 0);

/** The learner's line under the board: the big value and the words beside it. */
export function myLine(board: Board): { value: string; words: string } {
  const n = board.rankedTotal;
  if (ranked(board)) {
    const rank = (board.me as BoardRow).rank;
    const tail = rank > 1 ? ` · ahead of ${aheadOf(rank, n)}% of them` : n > 1 ? ' · top of the board' : '';
    return { value: `#${rank}`, words: `of ${n} on campus${tail}` };
  }
  if (board.myTests < board.minTests) {
    const k = board.minTests - board.myTests;
    return { value: `${board.myTests}/${board.minTests}`, words: `tests taken · ${k} more to join the board` };
  }
  return { value: '—', words: 'Your rank shows after your next result' };
}

export const emptyBoardText = (min: number) => `Students appear here after ${min} tests each.`;

/** The view's value for the podium. */
export function podiumValue(r: BoardRow, view: BoardView): string {
  if (view === 'tests') return String(r.tests);
  if (view === 'accuracy') return r.accuracy === null ? '—' : `${Math.round(r.accuracy)}%`;
  return `${Math.round(r.average)}%`;
}

/** The value of a row in the full list. */
export function rowValue(r: BoardRow, view: BoardView): string {
  if (view === 'tests') return `${r.tests} tests`;
  if (view === 'accuracy') return r.accuracy === null ? 'No answers yet' : `${Math.round(r.accuracy)}% accurate`;
  return `${Math.round(r.average)}% avg`;
}

const places = ['1st', '2nd', '3rd'];
export const placeLabel = (i: number, first: string) => `${places[i]}: ${first}`;

/** The top three in podium order: second, first, third. */
export function podium(rows: BoardRow[]): { row: BoardRow; place: number }[] {
  const top = rows.slice(0, 3);
  return [1, 0, 2].filter((i) => top[i]).map((i) => ({ row: top[i], place: i }));
}

export function seeAllText(board: Board): string {
  return board.limit !== null && board.limit < board.rankedTotal ? `See top ${board.limit}` : `See all ${board.rankedTotal}`;
}

/** The side panel's opening line. */
export function panelLead(board: Board): string {
  if (ranked(board) && board.me?.rank === 1) return 'You lead your campus. Keep taking tests to stay on top.';
  if (ranked(board)) return 'Every test you take can move you up. Only your latest score on each test counts.';
  if (board.myTests >= board.minTests) return 'Your rank shows after your next result. Then every test you take can move you up.';
  return `Take ${board.minTests} tests to join your campus board, then climb with every test.`;
}

/** The learner's standing in the panel, with the "{taken}/{min}" beside it when not yet qualified. */
export function panelStanding(board: Board, view: BoardView): { value: string | null; words: string } {
  const noun = boardViews.find((v) => v.value === view)?.noun ?? '';
  const n = board.rankedTotal;
  if (ranked(board)) {
    const rank = (board.me as BoardRow).rank;
    if (n <= 1) return { value: null, words: "You're the only one ranked so far." };
    if (rank === 1) return { value: null, words: `You're top of ${n} by ${noun}. Keep it up!` };
    return { value: null, words: `You're ahead of ${aheadOf(rank, n)}% of ranked students by ${noun}.` };
  }
  if (board.myTests < board.minTests) {
    return { value: `${board.myTests}/${board.minTests}`, words: `tests taken. Take ${board.minTests - board.myTests} more to join the board.` };
  }
  return { value: null, words: 'Your rank appears after your next result.' };
}

/** Rows whose full name holds the search text, ignoring case. */
export function searchRows(rows: BoardRow[], search: string): BoardRow[] {
  const s = search.trim().toLowerCase();
  return s ? rows.filter((r) => `${r.first} ${r.last}`.toLowerCase().includes(s)) : rows;
}

export const noMatchText = (search: string) => `No students match "${search}".`;

/** "The top {q} of {n} ranked students." when the list is cut. */
export function cutText(board: Board): string | null {
  const q = board.rows.length;
  const n = board.rankedTotal;
  if (q >= n) return null;
  const you = ranked(board) && (board.me as BoardRow).rank > q ? ', and you' : '';
  return `The top ${q} of ${n} ranked students${you}.`;
}
