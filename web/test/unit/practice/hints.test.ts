import { afterEach, describe, expect, it } from 'vitest';
import {
  addFailedAttempt, attemptsKey, failedAttempts, hintIsOpen, newlyOpenedHints, openHintCount, unlocksAfterText, type Hint,
} from '@/features/practice';

afterEach(() => sessionStorage.clear());

const hints: Hint[] = [1, 2, 3].map((n) => ({ hint_id: n * 10, hint_no: n, hint: `step ${n}` }));

describe('hint unlocking', () => {
  it.each([
    [0, [false, false, false], ['Unlocks after 1 more failed attempt', 'Unlocks after 2 more failed attempts', 'Unlocks after 3 more failed attempts']],
    [1, [true, false, false], [null, 'Unlocks after 1 more failed attempt', 'Unlocks after 2 more failed attempts']],
    [2, [true, true, false], [null, null, 'Unlocks after 1 more failed attempt']],
    [3, [true, true, true], [null, null, null]],
  ])('%s failed attempts', (failed, open, texts) => {
    expect(hints.map((h) => hintIsOpen(h, failed))).toEqual(open);
    expect(hints.map((h) => (hintIsOpen(h, failed) ? null : unlocksAfterText(h, failed)))).toEqual(texts);
    expect(openHintCount(hints, failed)).toBe(open.filter(Boolean).length);
  });

  it.each([
    [0, 1, [1]],
    [1, 3, [2, 3]],
    [3, 4, []],
    [2, 2, []],
  ])('from %s to %s failures opens hints %j', (before, after, opened) => {
    expect(newlyOpenedHints(hints, before, after).map((h) => h.hint_no)).toEqual(opened);
  });
});

describe('failed-attempt store', () => {
  it('counts per user and problem in session storage', () => {
    expect(failedAttempts(7, 101)).toBe(0);
    expect(addFailedAttempt(7, 101)).toBe(1);
    expect(addFailedAttempt(7, 101)).toBe(2);
    expect(addFailedAttempt(7, 202)).toBe(1);
    expect(addFailedAttempt(8, 101)).toBe(1);
    expect(JSON.parse(sessionStorage.getItem(attemptsKey(7))!)).toEqual({ 101: 2, 202: 1 });
    expect(failedAttempts(8, 101)).toBe(1);
  });

  it('reads broken storage as no attempts and starts over', () => {
    sessionStorage.setItem(attemptsKey(7), '[1,2');
    expect(failedAttempts(7, 101)).toBe(0);
    expect(addFailedAttempt(7, 101)).toBe(1);
    sessionStorage.setItem(attemptsKey(7), JSON.stringify({ 101: 'lots' }));
    expect(failedAttempts(7, 101)).toBe(0);
  });
});
