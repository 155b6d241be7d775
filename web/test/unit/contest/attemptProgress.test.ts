import { beforeEach, describe, expect, it, vi } from 'vitest';
import { AttemptProgressStore, attemptProgressKey } from '@/features/contest/attemptProgress';

describe('where a learner stands in a contest attempt', () => {
  beforeEach(() => localStorage.clear());

  it('is kept per user and attempt, changed field by field, and removed when the attempt ends', () => {
    const mine = new AttemptProgressStore('701', 'A1', '301');
    mine.write({ deadline: 1_700_000_000_000 });
    mine.write({ index: 1 });
    expect(new AttemptProgressStore('701', 'A1', '301').read()).toEqual({ index: 1, deadline: 1_700_000_000_000 });
    expect(Object.keys(localStorage)).toEqual([attemptProgressKey('701', 'A1', '301')]);
    for (const other of [new AttemptProgressStore('701', 'A1', '302'), new AttemptProgressStore('701', 'A2', '301')]) expect(other.read()).toBeNull();
    mine.remove();
    expect(localStorage.length).toBe(0);
  });

  it.each<[string, string | null]>([
    ['unreadable text', '{"index":'],
    ['a negative index and a text deadline', '{"v":1,"index":-2,"deadline":"soon"}'],
  ])('%s reads as problem 1 with no deadline, or nothing', (_n, raw) => {
    localStorage.setItem(attemptProgressKey('701', 'A1', '301'), raw!);
    const read = new AttemptProgressStore('701', 'A1', '301').read();
    expect(read === null || (read.index === 0 && read.deadline === null)).toBe(true);
  });

  it('keeps nothing without an attempt or a user, and a full storage is only logged', () => {
    new AttemptProgressStore('701', '', '301').write({ index: 1 });
    new AttemptProgressStore('701', 'A1', '').write({ index: 1 });
    expect(localStorage.length).toBe(0);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const full = { getItem: () => null, setItem: () => { throw new DOMException('full', 'QuotaExceededError'); }, removeItem: () => {} };
    new AttemptProgressStore('701', 'A1', '301', () => full).write({ index: 1 });
    expect(warn).toHaveBeenCalled();
  });
});
