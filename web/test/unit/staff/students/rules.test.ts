import { describe, expect, it } from 'vitest';
import { courseIds } from '@/features/staff/students/api';
import { reportRows } from '@/features/staff/students/StudentReportDrawer';
import {
  expiryDate, netAmount, paymentCheck, paymentTexts, transferCheck, transferTexts, uploadCheck, uploadFields, uploadResultText, uploadTexts,
  type TransferInput, type UploadSelection,
} from '@/features/staff/students/rules';

describe('course assignment pricing', () => {
  it('3 months at 1,000 with a discount of 500 is 2,950 with tax', () => {
    expect(netAmount(3, 1000, 500)).toBe(2950);
    expect(netAmount(1, 1000, 153.39)).toBe(999);
  });

  const ok = { monthlyPrice: 1000, startDate: '2025-01-31', months: 3, discount: 500 };
  it.each([
    ['a payable assignment', ok, null],
    ['a discount above months × price × 1.18', { ...ok, discount: 3541 }, paymentTexts.discount],
    ['a discount of exactly months × price × 1.18 (net 0)', { ...ok, discount: 3540 }, paymentTexts.minimum],
    ['a net of 999', { ...ok, months: 1, monthlyPrice: 1000, discount: 153.39 }, paymentTexts.minimum],
    ['a net of exactly 1,000', { ...ok, months: 1, monthlyPrice: 1000, discount: 152.54 }, null],
    ['a negative discount', { ...ok, discount: -1 }, paymentTexts.discount],
    ['no price', { ...ok, monthlyPrice: null }, paymentTexts.price],
    ['an impossible start day', { ...ok, startDate: '2025-02-30' }, paymentTexts.start],
    ['half a month', { ...ok, months: 1.5 }, paymentTexts.months],
    // several faults at once: the first check in order wins
    ['every field wrong', { monthlyPrice: 0, startDate: '', months: 0, discount: -5 }, paymentTexts.price],
    ['start, months and discount wrong', { monthlyPrice: 1000, startDate: null, months: 0, discount: 99999 }, paymentTexts.start],
    ['months and discount wrong', { ...ok, months: 0, discount: 99999 }, paymentTexts.months],
    ['discount too high and net too low', { ...ok, months: 1, discount: 2000 }, paymentTexts.discount],
  ])('%s', (_name, input, expected) => {
    expect(paymentCheck(input)).toBe(expected);
  });
});

describe('expiry date', () => {
  it.each([
    ['2025-01-31', 1, '2025-02-28'],
    ['2024-01-31', 1, '2024-02-29'],
    ['2025-11-30', 3, '2026-02-28'],
    ['2025-03-15', 12, '2026-03-15'],
    ['2025-12-31', 1, '2026-01-31'],
    ['2025-08-31', 1, '2025-09-30'],
  ])('%s + %i months → %s', (start, months, expected) => {
    expect(expiryDate(start, months)).toBe(expected);
  });
});

describe('upload selection', () => {
  const file = new Blob(['x']);
  const base: UploadSelection = { school: '4', course: '10', semesters: ['21', '22'], divisions: { 21: ['31'], 22: ['32'] }, batches: { 31: ['41'] }, file };
  it.each([
    ['one division per semester, one batch on one of them', base, null],
    ['no institute', { ...base, school: null }, uploadTexts.scope],
    ['no semester', { ...base, semesters: [] }, uploadTexts.scope],
    ['a semester without a division', { ...base, divisions: { 21: ['31'] } }, uploadTexts.division],
    ['a semester with two divisions', { ...base, divisions: { 21: ['31', '33'], 22: ['32'] } }, uploadTexts.division],
    ['a division with two batches', { ...base, batches: { 31: ['41', '42'] } }, uploadTexts.batch],
    ['no file', { ...base, file: null }, uploadTexts.file],
  ])('%s', (_name, selection, expected) => {
    expect(uploadCheck(selection)).toBe(expected);
  });

  it('fills the form fields from the selection', () => {
    expect(uploadFields(base)).toEqual({ category_id: '[10]', division_id: '31,32', branch_id: '41', sub_category_id: '[21,22]' });
    expect(uploadFields({ ...base, batches: {} }).branch_id).toBe('');
  });

  it.each([
    [12, 0, 'All students uploaded successfully'],
    [10, 2, '10 students uploaded, 2 failed'],
    [0, 12, 'Failed to upload students'],
  ])('%i uploaded, %i failed → %s', (s, f, text) => {
    expect(uploadResultText(s, f)).toBe(text);
  });
});

describe('division transfer', () => {
  const t = (over: Partial<TransferInput>): TransferInput => ({ fromDivision: '31', fromBatch: 'none', toDivision: '32', toBatch: null, students: [null], ...over });
  it.each([
    ['the same division and batch', t({ fromBatch: { batch: '41' }, toDivision: '31', toBatch: '41', students: ['41'] }), transferTexts.same],
    ['the same division without batch', t({ toDivision: '31' }), transferTexts.same],
    ['students of a batch to no batch', t({ fromBatch: { batch: '41' }, toDivision: '32', students: ['41'] }), transferTexts.removeBatch],
    ['all students, some with a batch, to no batch', t({ fromBatch: 'all', toDivision: '32', students: [null, '41'] }), transferTexts.removeBatch],
    ['students without batch to a batch', t({ toDivision: '31', toBatch: '42' }), null],
    ['a batch to another batch', t({ fromBatch: { batch: '41' }, toDivision: '31', toBatch: '42', students: ['41'] }), null],
    ['no target division', t({ toDivision: null }), transferTexts.division],
    ['the same division refused before the empty selection', t({ toDivision: '31', students: [] }), transferTexts.same],
    ['no ticked student', t({ students: [] }), transferTexts.students],
  ])('%s', (_name, input, expected) => {
    expect(transferCheck(input)).toBe(expected);
  });
});

describe('student records', () => {
  it.each([
    ['[10, 12]', ['10', '12']],
    ['10,12', ['10', '12']],
    [[{ id: 10 }, { category_id: 12 }], ['10', '12']],
    [7, ['7']],
    ['', []],
    [null, []],
  ])('course ids of %j', (raw, ids) => {
    expect(courseIds(raw)).toEqual(ids);
  });

  it('reads lessons per course, deriving the remaining ones from the total', () => {
    expect(reportRows({ data: [{ course_name: 'Python', category_name: 'Code', completed_lessons: 3, total_lessons: 10 }, { name: 'SQL', completed: 2, remaining_lessons: 1 }] })).toEqual([
      { course: 'Python', category: 'Code', completed: 3, remaining: 7 },
      { course: 'SQL', category: '', completed: 2, remaining: 1 },
    ]);
    expect(reportRows({ message: 'none' })).toEqual([]);
  });
});
