import { describe, expect, it } from 'vitest';
import { readSnapshot, snapshotKey, snapshotMaxAgeMs, writeSnapshot } from '@/features/courses/snapshot';

describe('query snapshot keys', () => {
  it.each([
    [['courses', 'subjects', 301], 'rq:courses:subjects:301'],
    [['courses', 'subject', null, 41], 'rq:courses:subject:_:41'],
    [['placement', 'widget', undefined], 'rq:placement:widget:_'],
    [['a', '', 0], 'rq:a:_:0'],
  ])('%j → %s', (key, text) => {
    expect(snapshotKey(key)).toBe(text);
  });
});

describe('query snapshot age and damage', () => {
  const key = ['courses', 'dashboard', 301];
  const saved = 1_700_000_000_000;

  it('keeps an entry exactly 7 days old and deletes it one millisecond later', () => {
    writeSnapshot(key, { n: 1 }, saved);
    expect(readSnapshot(key, saved + snapshotMaxAgeMs)).toEqual({ data: { n: 1 }, savedAt: saved });
    expect(localStorage.getItem('rq:courses:dashboard:301')).not.toBeNull();
    expect(readSnapshot(key, saved + snapshotMaxAgeMs + 1)).toBeNull();
    expect(localStorage.getItem('rq:courses:dashboard:301')).toBeNull();
  });

  it('keeps null as data (a learner with no record)', () => {
    writeSnapshot(key, null, saved);
    expect(readSnapshot(key, saved)).toEqual({ data: null, savedAt: saved });
  });

  it.each([
    ['not JSON', '{oops'],
    ['no data member', JSON.stringify({ savedAt: saved })],
    ['no time', JSON.stringify({ data: 1 })],
    ['a time that is text', JSON.stringify({ data: 1, savedAt: 'yesterday' })],
    ['a bare value', '42'],
  ])('ignores an unreadable value: %s', (_, text) => {
    localStorage.setItem('rq:courses:dashboard:301', text);
    expect(readSnapshot(key, saved)).toBeNull();
  });

  it('a storage that refuses writes leaves the snapshot absent without throwing', () => {
    const original = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError');
    };
    try {
      expect(() => writeSnapshot(key, { big: true }, saved)).not.toThrow();
    } finally {
      Storage.prototype.setItem = original;
    }
    expect(readSnapshot(key, saved)).toBeNull();
  });
});
