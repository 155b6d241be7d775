// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { formatDuration, pageOf, timeTakenSeconds } from '@/features/placement/report/format';

describe('report formats', () => {
  it.each([
    [null, '—'],
    [0.4, '<1s'],
    [59, '59s'],
    [61, '1m 1s'],
    [120, '2m'],
    [3700, '1h 1m'],
  ])('duration %s reads %s', (s, text) => {
    expect(formatDuration(s)).toBe(text);
  });

  it.each([
    ['capped at the limit', '2025-03-01T10:00:00Z', '2025-03-01T11:00:00Z', 30, 1800],
    ['within the limit', '2025-03-01T10:00:00Z', '2025-03-01T10:10:00Z', 30, 600],
    ['without a limit', '2025-03-01T10:00:00Z', '2025-03-01T11:00:00Z', null, 3600],
    ['unfinished', '2025-03-01T10:00:00Z', null, 30, null],
  ])('time taken %s', (_, start, end, limit, want) => {
    expect(timeTakenSeconds(start, end, limit)).toBe(want);
  });

  it('pages of five keep the last page in range', () => {
    const rows = Array.from({ length: 12 }, (_, i) => i);
    expect(pageOf(rows, 3)).toMatchObject({ rows: [10, 11], range: '11–12 of 12', position: '3 / 3' });
    expect(pageOf(rows, 9).page).toBe(3);
    expect(pageOf([], 1)).toMatchObject({ rows: [], range: '0–0 of 0', position: '1 / 1' });
  });
});
