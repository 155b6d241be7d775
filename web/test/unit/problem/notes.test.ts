import { describe, expect, it } from 'vitest';
import { noteNeedsSave, readNoteReply } from '@/lib/problems';

describe('note save decision', () => {
  it.each([
    ['blank text', '   \n', 'old', false],
    ['empty text', '', 'old', false],
    ['unchanged text', 'two pointers', 'two pointers', false],
    ['changed text', 'two pointers, sorted', 'two pointers', true],
    ['a first note', 'hash map', '', true],
  ])('%s', (_, text, stored, want) => {
    expect(noteNeedsSave(text, stored)).toBe(want);
  });
});

describe('note reply', () => {
  it.each([
    [{ note: { note: 'nested' } }, 'nested'],
    [{ note: 'flat' }, 'flat'],
    [{ data: 'in data' }, 'in data'],
    [{ data: { note: 'under data' } }, 'under data'],
    [{ note: null }, ''],
    [null, ''],
    ['text', ''],
  ])('%j → %j', (body, want) => {
    expect(readNoteReply(body)).toBe(want);
  });
});
