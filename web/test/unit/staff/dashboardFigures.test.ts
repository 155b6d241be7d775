// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  barColour, busiestSlot, cellColour, colourStops, compactNumber, customPeriodError, emptyCellColour, engagementTier, funnelSteps,
  heatmapColumns, hourLabel, loginShare, quizBar, quizTitle,
} from '@/features/staff/dashboard/figures';

describe('activation funnel', () => {
  it('gives each step its share of the first and its conversion from the previous one', () => {
    const steps = funnelSteps([200, 100, 0, 0, 0, 0]);
    expect(steps.map((s) => [s.name, s.users, s.share, s.converted])).toEqual([
      ['Signed up', 200, 100, null],
      ['Logged in', 100, 50, 50],
      ['First quiz', 0, 0, 0],
      ['Mock test started', 0, 0, null],
      ['Mock test completed', 0, 0, null],
      ['Hackathon submitted', 0, 0, null],
    ]);
  });
  it.each([[[]], [[0, 0, 0]], [['x', null]]])('is empty when nobody reached a step (%j)', (users) => {
    expect(funnelSteps(users)).toEqual([]);
  });
  it('shows no conversion after a step of 0 users even when a later step has users', () => {
    expect(funnelSteps([10, 0, 4]).map((s) => s.converted).slice(0, 3)).toEqual([null, 0, null]);
  });
});

describe('login heat map columns', () => {
  it.each([
    ['a Saturday', new Date(2025, 5, 14), '2025-06-14'],
    ['a Sunday', new Date(2025, 5, 15), '2025-06-21'],
    ['mid-week', new Date(2025, 5, 18), '2025-06-21'],
  ])('for %s the last column ends on the coming Saturday', (_, today, lastDay) => {
    const cols = heatmapColumns(today);
    expect(cols.at(-1)!.at(-1)).toBe(lastDay);
    expect(cols.every((c) => c.length === 7 && new Date(`${c[0]}T00:00`).getDay() === 0)).toBe(true);
    const all = cols.flat();
    const first = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 181);
    const firstIso = `${first.getFullYear()}-${String(first.getMonth() + 1).padStart(2, '0')}-${String(first.getDate()).padStart(2, '0')}`;
    expect(all).toContain(firstIso);
    expect(all.indexOf(firstIso)).toBeLessThan(7);
  });
});

describe('cell colours and hours', () => {
  it.each([
    ['an empty cell', 0, 10, emptyCellColour],
    ['a cell when every cell is empty', 0, 0, emptyCellColour],
    ['the busiest cell', 10, 10, colourStops[4]],
    ['a quarter of the busiest', 25, 100, colourStops[1]],
  ])('%s', (_, value, max, colour) => {
    expect(cellColour(value, max)).toBe(colour);
  });
  it('blends between stops for a tiny non-zero share', () => {
    expect(cellColour(1, 1000)).not.toBe(emptyCellColour);
  });
  it.each([
    [0, '12 AM'],
    [1, '1 AM'],
    [12, '12 PM'],
    [13, '1 PM'],
  ])('hour %i reads %s', (h, label) => expect(hourLabel(h)).toBe(label));
  it('names the busiest slot, or none on an empty grid', () => {
    const grid = Array.from({ length: 7 }, () => Array(24).fill(0));
    expect(busiestSlot(grid)).toBeNull();
    grid[2][13] = 5;
    grid[6][0] = 4;
    expect(busiestSlot(grid)).toBe('Tuesday at 1 PM');
  });
});

describe('engagement tier', () => {
  it.each([
    ['m = 3', { quizzes: 1, lessons: 1, models_3d: 1 }, 'Highly active'],
    ['m = 2', { quizzes: 1, hackathon: 1 }, 'Active'],
    ['m = 1 with a = 12', { lessons: 12 }, 'Active'],
    ['m = 1 with a = 11', { lessons: 11 }, 'Exploring'],
    ['o = 3 alone', { events: 5, logins: 2 }, 'Exploring'],
    ['o = 2 alone', { events: 4, logins: 2 }, 'Quiet'],
    ['nothing at all', {}, 'Quiet'],
  ])('%s', (_, counts, tier) => expect(engagementTier(counts)).toBe(tier));
});

describe('login bars', () => {
  it.each([
    [74.9, 'yellow'],
    [75, 'green'],
    [39.9, 'red'],
    [40, 'yellow'],
  ])('%d %% is %s', (p, colour) => expect(barColour(p)).toBe(colour));
  it.each([
    [3, 4, '3/4 (75%)'],
    [0, 0, '0/0 (0%)'],
    [1, 3, '1/3 (33.3%)'],
  ])('%i of %i reads %s', (a, t, text) => expect(loginShare(a, t).text).toBe(text));
});

describe('number format', () => {
  it.each([
    [9_999, '9,999'],
    [10_000, '10k'],
    [12_345, '12.3k'],
    [999_999, '999.9k'],
    [1_000_000, '1M'],
    [1_234_567, '1.2M'],
    [0, '0'],
  ])('%i reads %s', (n, text) => expect(compactNumber(n)).toBe(text));
});

describe('custom period', () => {
  const today = new Date(2025, 5, 18);
  it.each([
    [null, '2025-06-10', 'Please select both start and end dates'],
    ['2025-06-10', '', 'Please select both start and end dates'],
    ['2025-06-10', '2025-06-19', 'End date cannot be greater than today'],
    ['2025-06-12', '2025-06-11', 'Start date cannot be greater than End date'],
    ['2025-06-11', '2025-06-18', null],
    ['2025-06-18', '2025-06-18', null],
  ])('%s to %s', (start, end, error) => expect(customPeriodError(start, end, today)).toBe(error));
});

describe('student report quiz bars', () => {
  it.each([
    [0, 4, 'pink'],
    [39.9, 39.9, 'pink'],
    [40, 40, 'orange'],
    [70, 70, 'green'],
    [130, 100, 'green'],
  ])('a score of %d is %d %% tall and %s', (score, height, colour) => expect(quizBar(score)).toEqual({ height, colour }));
  it('names a quiz without a title by its id', () => {
    expect(quizTitle(7, { 7: 'Limits', 8: '  ' })).toBe('Limits');
    expect(quizTitle(8, { 8: '  ' })).toBe('Quiz #8');
    expect(quizTitle(9, {})).toBe('Quiz #9');
  });
});
