import { describe, expect, it } from 'vitest';
import { fetchAllNotes, noteNeedsSave, noteTooltip, readNoteReply } from '@/features/practice';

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

describe('note tooltip', () => {
  it.each([
    ['', 'Add a note'],
    ['   ', 'Add a note'],
    ['short', 'short'],
    ['x'.repeat(160), 'x'.repeat(160)],
    ['y'.repeat(161), `${'y'.repeat(160)}…`],
  ])('%j', (note, want) => expect(noteTooltip(note)).toBe(want));
});

describe('paging through the notes', () => {
  const stub = (pageOf: (offset: number) => unknown) => {
    const offsets: number[] = [];
    const client = { get: async (_: string, { params }: { params: { offset: number } }) => (offsets.push(params.offset), { data: pageOf(params.offset) }) };
    return { offsets, client: client as unknown as Parameters<typeof fetchAllNotes>[0] };
  };
  const rows = (from: number, n: number) => Array.from({ length: n }, (_, i) => ({ question_id: from + i, note: `n${from + i}` }));
  it.each<[string, (offset: number) => unknown, number]>([
    ['a short page', (o) => ({ notes: rows(o, o === 0 ? 100 : 30) }), 2],
    ['the total reached', (o) => ({ notes: rows(o, 100), total: 200 }), 2],
    ['an endless server', (o) => ({ notes: rows(o, 100) }), 50],
    ['an empty first page', () => ({ notes: [] }), 1],
  ])('stops at %s', async (_, pageOf, pages) => {
    const { offsets, client } = stub(pageOf);
    const notes = await fetchAllNotes(client);
    expect(offsets).toEqual(Array.from({ length: pages }, (_, i) => i * 100));
    expect(notes.get('0')).toBe(pages && offsets.length && (pageOf(0) as { notes: unknown[] }).notes.length ? 'n0' : undefined);
  });
});
