// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { cutText, myLine, panelLead, panelStanding, podium, readBoard, searchRows } from '@/features/placement/overview/leaderboard';

const row = (id: number, extra: Record<string, unknown> = {}) => ({
  user_id: id, first_name: `Stu${id}`, last_name: 'Dent', average_percentage: 50, total_test_taken: 4, total_accuracy: 60, ...extra,
});

describe('leaderboard', () => {
  it.each<[string, Record<string, unknown>, { value: string; words: string }]>([
    ['2 of 3 tests', { data: [row(1, { rank: 1 })], me: row(9, { total_test_taken: 2 }), ranked_total: 1, min_tests: 3 }, { value: '2/3', words: 'tests taken · 1 more to join the board' }],
    ['min_tests defaults to 3', { data: [], me: row(9, { total_test_taken: 1 }) }, { value: '1/3', words: 'tests taken · 2 more to join the board' }],
    ['rank 1 with others ranked', { data: [row(9, { rank: 1 }), row(2, { rank: 2 })], me: row(9, { rank: 1 }), ranked_total: 5 }, { value: '#1', words: 'of 5 on campus · top of the board' }],
    ['rank 3 of 5', { data: [row(1, { rank: 1 }), row(9, { rank: 3 })], me: row(9, { rank: 3 }), ranked_total: 5 }, { value: '#3', words: 'of 5 on campus · ahead of 50% of them' }],
    ['qualified, not ranked yet', { data: [row(1, { rank: 1 })], me: row(9, { rank: 0 }), ranked_total: 1 }, { value: '—', words: 'Your rank shows after your next result' }],
  ])('%s', (_, body, line) => {
    expect(myLine(readBoard(body, 'top', 'top', 9))).toEqual(line);
  });

  it('sorts by accuracy itself when the reply is for another view, rows without accuracy last', () => {
    const body = { data: [row(1, { rank: 1, total_accuracy: null }), row(2, { rank: 2, total_accuracy: 40 }), row(3, { rank: 3, total_accuracy: 90 })] };
    const board = readBoard(body, 'accuracy', 'top', 0);
    expect(board.rows.map((r) => [r.userId, r.rank])).toEqual([['3', 1], ['2', 2], ['1', 3]]);
  });

  it('keeps the server ranks for its own view and averages from totals', () => {
    const body = { data: [row(4, { rank: 2, average_percentage: null, total_percentage: 150, total_test_taken: 3 }), row(5, { rank: 1 })], ranked_total: 9 };
    const board = readBoard(body, 'top', 'top', 0);
    expect(board.rows.map((r) => [r.userId, r.rank, r.average])).toEqual([['5', 1, 50], ['4', 2, 50]]);
    expect(board.rankedTotal).toBe(9);
    expect(podium(board.rows).map((p) => p.place)).toEqual([1, 0]);
  });

  it('panel texts follow the standing', () => {
    const lead = (me: Record<string, unknown>, total = 4) => {
      const b = readBoard({ data: [row(1, { rank: 1 }), row(2, { rank: 2 })], me, ranked_total: total }, 'top', 'top', 9);
      return [panelLead(b), panelStanding(b, 'top').words];
    };
    expect(lead(row(9, { rank: 1 }))).toEqual(['You lead your campus. Keep taking tests to stay on top.', "You're top of 4 by average score. Keep it up!"]);
    expect(lead(row(9, { rank: 3 }))).toEqual(['Every test you take can move you up. Only your latest score on each test counts.', "You're ahead of 33% of ranked students by average score."]);
    expect(lead(row(9, { total_test_taken: 1 }))).toEqual(['Take 3 tests to join your campus board, then climb with every test.', 'tests taken. Take 2 more to join the board.']);
    expect(lead(row(9, { rank: 1 }), 1)[1]).toBe("You're the only one ranked so far.");
  });

  it('search and the cut line', () => {
    const board = readBoard({ data: [row(1, { rank: 1 }), row(2, { rank: 2, first_name: 'Asha' })], me: row(9, { rank: 7 }), ranked_total: 8 }, 'top', 'top', 9);
    expect(searchRows(board.rows, 'ASH').map((r) => r.userId)).toEqual(['2']);
    expect(cutText(board)).toBe('The top 2 of 8 ranked students, and you.');
  });
});
