import { describe, expect, it } from 'vitest';
import { canvasScale, labRecordFor, labUnitsOf, needsInternetText } from '@/features/labs/myLabs';
import type { LabRecord, LabStoreState } from '@/features/labs';

const lab = (id: number, example?: number | string) => ({ id: id * 1000, lab_id: id, ...(example !== undefined ? { lab_example_id: example } : {}) });
const lesson = (id: number, position: number, attachments: unknown[] = [], children: unknown[] = []) => ({ id, kind: 'CONTENT', title: `Lesson ${id}`, position, attachments, children });
const section = (id: number, title: string, position: number, children: unknown[], attachments: unknown[] = []) => ({ id, kind: 'SECTION', title, position, children, attachments });

/** [unit title, [node id, lab id, example id]...] per unit */
const shape = (tree: unknown) => labUnitsOf(tree).map((u) => [u.title, ...u.hits.map((h) => [h.nodeId, h.labId, h.exampleId])]);

describe('units of a course tree', () => {
  it.each([
    ['a section is a unit with its title', [section(1, 'Circuits', 1, [lesson(11, 1, [lab(5)])])], [['Circuits', [11, 5, null]]]],
    ['a top-level lesson is a unit called General, itself a hit', [lesson(2, 1, [lab(6)])], [['General', [2, 6, null]]]],
    [
      'units and siblings follow position, not the order they come in',
      [section(1, 'Late', 3, [lesson(13, 2, [lab(9)]), lesson(12, 1, [lab(8)])]), section(2, 'Early', 1, [lesson(21, 1, [lab(7)])])],
      [['Early', [21, 7, null]], ['Late', [12, 8, null], [13, 9, null]]],
    ],
    [
      'a lab three levels down, depth first, after the ones above it',
      [section(1, 'Deep', 1, [section(11, 'A', 1, [section(111, 'B', 1, [lesson(1111, 1, [lab(4)])])]), lesson(12, 2, [lab(3)])], [lab(2)])],
      [['Deep', [1, 2, null], [1111, 4, null], [12, 3, null]]],
    ],
    ['a node with two lab attachments gives two hits', [section(1, 'Two', 1, [lesson(11, 1, [lab(5), lab(6, 3)])])], [['Two', [11, 5, null], [11, 6, '3']]]],
    ['the example id is kept', [section(1, 'Ex', 1, [lesson(11, 1, [lab(5, 'e-7')])])], [['Ex', [11, 5, 'e-7']]]],
    [
      'attachments without a lab and units without labs are left out',
      [section(1, 'Reading', 1, [lesson(11, 1, [{ id: 1, resource_key: 'a.pdf', lab_id: null }, { id: 2, lab_id: 0 }])]), section(2, 'Lab', 2, [lesson(21, 1, [lab(5)])])],
      [['Lab', [21, 5, null]]],
    ],
    ['no tree', null, []],
  ])('%s', (_what, tree, want) => {
    expect(shape(tree)).toEqual(want);
  });
});

describe('the canvas scale', () => {
  it.each([
    ['a panel wider than the canvas', 1400, 1],
    ['a panel as wide as the canvas', 1180, 1],
    ['a narrower panel shrinks it', 900, 900 / 1180],
    ['at 55 % it still shrinks', 649, 649 / 1180],
    ['below 55 % it is not scaled', 600, 1],
    ['a panel not measured yet', 0, 1],
  ])('%s', (_what, width, want) => {
    expect(canvasScale(width)).toBeCloseTo(want, 10);
  });
});

describe('which labs need an internet connection', () => {
  const state = (labs: LabStoreState['labs'] = {}): LabStoreState => ({ ready: true, labs, progress: {}, errors: {} });
  const copy = { lab_id: 120, name: 'Optics Bench', entry: 'index.html', updated_at: '', downloaded_at: '', total_size: 1, file_count: 1 };
  const row: LabRecord = { id: 130, name: 'Circuit Lab 130', url: 'https://labs.example.test/130/' };
  const rows = new Map([[130, row]]);

  it.each([
    ['a built-in lab', 36, state(), 'C'],
    ['a downloaded lab without a row', 120, state({ 120: copy }), 'Optics Bench'],
    ['a lab with a row (or its snapshot)', 130, state(), 'Circuit Lab 130'],
    ['a row wins over the local copy', 130, state({ 130: { ...copy, lab_id: 130, name: 'old name' } }), 'Circuit Lab 130'],
    ['a lab known nowhere needs the internet', 999, state(), null],
  ])('%s', (_what, id, s, name) => {
    expect(labRecordFor(id, rows, s)?.name ?? null).toBe(name);
  });

  it.each([
    [1, '1 lab here needs an internet connection.'],
    [3, '3 labs here need an internet connection.'],
  ])('%i missing', (n, text) => expect(needsInternetText(n)).toBe(text));
});
