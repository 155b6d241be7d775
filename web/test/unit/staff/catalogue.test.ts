import { describe, expect, it } from 'vitest';
import { copyText, savedLine } from '@/features/staff/catalogue/myCourses';
import { categoryFormErrors, cloneSemesterError, courseState, dsaWindow, minutesText, publishLabel, rankHardest, rankStuck, type CategoryFields } from '@/features/staff/catalogue/logic';

describe('the category form', () => {
  const good: CategoryFields = { code: 'BSC', class_name: 'B.Sc.', name: 'Science', parent: null, schools: [], is_b2c: false, order_for_sort: '3', product_id: '' };
  const both = { thumbnail: true, icon: true };
  it.each<[string, Partial<CategoryFields>, Partial<typeof both>, Record<string, string>]>([
    ['complete', {}, {}, {}],
    ['blank title', { class_name: '  ' }, {}, { class_name: 'Title is required' }],
    ['blank name', { name: '' }, {}, { name: 'Category Name is required' }],
    ['order not a whole number', { order_for_sort: '2.5' }, {}, { order_for_sort: 'Enter the order for sorting' }],
    ['order missing', { order_for_sort: '' }, {}, { order_for_sort: 'Enter the order for sorting' }],
    ['no pictures', {}, { thumbnail: false, icon: false }, { thumbnail: 'Please select a thumbnail', icon: 'Please select a icon' }],
  ])('%s', (_, change, pictures, errors) => {
    expect(categoryFormErrors({ ...good, ...change }, { ...both, ...pictures })).toEqual(errors);
  });

  it.each([
    [{ from: '21', to: null }, 'Please select both source and destination subjects'],
    [{ from: '21', to: '21' }, 'Source and destination subjects cannot be the same'],
    [{ from: '21', to: '22' }, null],
  ])('clone semester %o', (choice, error) => expect(cloneSemesterError(choice)).toBe(error));
});

describe('a course state from its flags', () => {
  it.each([
    [{}, 'Draft', 'Publish Now'],
    [{ published_at: null, needs_sync: 1 }, 'Draft', 'Publish Now'],
    [{ published_at: '2026-03-01T10:00:00Z', needs_sync: true }, 'Needs Publish', 'Publish changes'],
    [{ is_published: 1, needs_sync: 0 }, 'Live', null],
    [{ published_revision: 4 }, 'Live', null],
  ])('%o', (flags, state, label) => {
    expect(courseState(flags)).toBe(state);
    expect(publishLabel(courseState(flags))).toBe(label);
  });
});

describe('the DSA window', () => {
  const today = new Date('2026-05-20T15:00:00Z');
  it.each([
    ['last 7 days', '7', {}, { from: '2026-05-14', to: '2026-05-20' }],
    ['90 days, both ends counted', 'custom', { from: '2026-01-01', to: '2026-03-31' }, { from: '2026-01-01', to: '2026-03-31' }],
    ['one day', 'custom', { from: '2026-02-02', to: '2026-02-02' }, { from: '2026-02-02', to: '2026-02-02' }],
    ['91 days', 'custom', { from: '2026-01-01', to: '2026-04-01' }, { error: 'Date range cannot exceed 90 days (selected: 91 days).' }],
    ['start after end', 'custom', { from: '2026-03-02', to: '2026-03-01' }, { error: 'Start date must be before or equal to end date.' }],
    ['end missing', 'custom', { from: '2026-03-02', to: null }, { error: 'Please specify both start and end dates.' }],
    ['start missing', 'custom', { from: '', to: '2026-03-02' }, { error: 'Please specify both start and end dates.' }],
  ] as const)('%s', (_, choice, custom, expected) => {
    expect(dsaWindow(choice, custom, today)).toEqual(expected);
  });
});

describe('copying a lesson address', () => {
  it.each([
    ['the clipboard takes it', { writeText: () => Promise.resolve() }, 'https://cdn.example.test/a.pdf', true],
    ['the clipboard refuses', { writeText: () => Promise.reject(new DOMException('denied', 'NotAllowedError')) }, 'https://cdn.example.test/a.pdf', false],
    ['no clipboard at all', undefined, 'https://cdn.example.test/a.pdf', false],
    ['nothing to copy', { writeText: () => Promise.resolve() }, '', false],
  ])('%s', async (_, clipboard, text, copied) => {
    expect(await copyText(text, clipboard)).toBe(copied);
  });
});

describe('the saved-subjects line', () => {
  it.each([
    [1, 3, false, '1 of 3 subjects in B.Sc. Maths are saved on this device'],
    [2, 2, true, '2 of 2 subjects in B.Sc. Maths are saved on this device · over a day old'],
  ])('%i of %i', (saved, total, stale, text) => expect(savedLine(saved, total, 'B.Sc. Maths', stale)).toBe(text));
});

describe('DSA rankings', () => {
  it('ranks stuck questions by distinct stuck students, then by fails', () => {
    const q = (title: string, stuckStudents: number, fails: number) => ({ title, section: 'Arrays', stuckStudents, fails });
    expect(rankStuck([q('A', 1, 9), q('B', 3, 4), q('C', 3, 7)]).map((r) => r.title)).toEqual(['C', 'B', 'A']);
  });

  it('leaves failed requests out of the hardest questions', () => {
    const rows = [
      // 6 verdicts, 2 of them failed requests: only 4 student attempts, so not listed
      { title: 'Few', attempts: 6, fails: 3, errors: 2 },
      { title: 'Half', attempts: 10, fails: 5, errors: 0 },
      { title: 'Most', attempts: 8, fails: 3, errors: 3 },
    ];
    expect(rankHardest(rows).map((r) => [r.title, r.attempts, r.failRate])).toEqual([
      ['Most', 5, 0.6],
      ['Half', 10, 0.5],
    ]);
  });

  it.each([
    [42, '42 min'],
    [60, '1 h'],
    [125, '2 h 5 min'],
  ])('%i minutes read %s', (m, text) => expect(minutesText(m)).toBe(text));
});
