// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  entryFaults, experienceFaults, failedPicturesText, interviewFaults, partialFailedText, pictureFault, pictureSizeText, pictureTypeText,
  prepTestFaults, questionFault, questionTypeOf, rememberUpload, resumableUpload, roundFaults, sheetFault, sheetSizeText, sheetTypeText,
  syllabusFault, uploadIdKey, uploadTimeKey,
} from '@/features/staff/placement-content/checks';

const memory = () => {
  const m = new Map<string, string>();
  return {
    m,
    getItem: (k: string) => m.get(k) ?? null,
    setItem: (k: string, v: string) => void m.set(k, v),
    removeItem: (k: string) => void m.delete(k),
  };
};

describe('picture and sheet checks', () => {
  it.each([
    ['image/png', 5_242_880, null],
    ['image/png', 5_242_881, pictureSizeText],
    ['image/jpeg', 1000, null],
    ['image/webp', 1000, null],
    ['image/gif', 1000, pictureTypeText],
    ['', 10, pictureTypeText],
  ])('%s of %d bytes', (type, size, fault) => {
    expect(pictureFault({ type, size })).toBe(fault);
  });

  it.each([
    ['q.xlsx', 10_485_760, null],
    ['q.xlsx', 10_485_761, sheetSizeText],
    ['q.xls', 100, sheetTypeText],
    ['q.csv', 100, sheetTypeText],
  ])('%s of %d bytes', (name, size, fault) => {
    expect(sheetFault({ name, size })).toBe(fault);
  });
  it('no file is refused', () => expect(sheetFault(null)).toBe(sheetTypeText));
});

describe('resuming a sheet upload', () => {
  const minute = 60_000;
  const start = 1_700_000_000_000;
  it.each([
    ['19 minutes later resumes', String(start), start + 19 * minute, 'op-1'],
    ['21 minutes later does not', String(start), start + 21 * minute, null],
    ['an unreadable time does not', 'yesterday', start, null],
    ['a time in the future does not', String(start + 5 * minute), start, null],
  ])('%s', (_, stamp, now, expected) => {
    const s = memory();
    s.setItem(uploadIdKey, 'op-1');
    s.setItem(uploadTimeKey, stamp);
    expect(resumableUpload(s, now)).toBe(expected);
    // a dropped record leaves neither key behind
    if (expected === null) expect([...s.m.keys()]).toEqual([]);
  });

  it('what is remembered is found again under both keys', () => {
    const s = memory();
    rememberUpload('op-9', s, start);
    expect([s.getItem(uploadIdKey), s.getItem(uploadTimeKey)]).toEqual(['op-9', String(start)]);
    expect(resumableUpload(s, start + minute)).toBe('op-9');
  });
});

describe('outcome texts', () => {
  it.each([
    [1, '1 question failed to upload. Please try again.', '1 picture could not be uploaded. Open the question and attach them again.'],
    [3, '3 questions failed to upload. Please try again.', '3 pictures could not be uploaded. Open the question and attach them again.'],
  ])('for %d', (n, questions, pictures) => {
    expect(partialFailedText(n)).toBe(questions);
    expect(failedPicturesText(n)).toBe(pictures);
  });
});

describe('questions', () => {
  const opt = (text: string, correct = false) => ({ text, correct });
  it.each([
    [[opt('a', true), opt('b')], 'SINGLE_CHOICE'],
    [[opt('a', true), opt('b', true), opt('c')], 'MULTIPLE_CHOICE'],
  ])('type of %j', (options, type) => expect(questionTypeOf(options)).toBe(type));
  it.each([
    ['Q', [opt('a', true), opt(' ')], 'All options must have text.'],
    ['Q', [opt('a'), opt('b')], 'At least one option must be marked as correct.'],
    ['Q', [opt('a'), opt('b', true)], null],
  ])('%s %j', (q, options, fault) => expect(questionFault(q, options)).toBe(fault));
});

describe('form checks', () => {
  it.each([
    [{ title: 'T', time: '1', description: 'd' }, {}],
    [{ title: 'T', time: '0', description: 'd' }, { time: 'Time must be at least 1 minute' }],
    [{ title: '', time: '', description: ' ' }, { title: 'Title is required', time: 'Time is required', description: 'Description is required' }],
  ])('preparation test %j', (form, faults) => expect(prepTestFaults(form)).toEqual(faults));

  it.each([
    ['123456789', 'Content must be at least 10 characters'],
    ['1234567890', null],
    ['', 'Content is required'],
  ])('syllabus %j', (value, fault) => expect(syllabusFault('Content', value)).toBe(fault));

  it.each([
    ['0', 'Use 1 to 5'],
    ['1', undefined],
    ['5', undefined],
    ['6', 'Use 1 to 5'],
    ['2.5', 'Use 1 to 5'],
  ])('difficulty %s', (difficulty, fault) => {
    expect(experienceFaults({ title: 'Round', content: 'Long enough text', difficulty }).difficulty).toBe(fault);
  });
  it('experience title and content lengths', () => {
    expect(experienceFaults({ title: 'ab', content: 'too short', difficulty: 3 })).toEqual({ title: 'Title must be at least 3 characters', content: 'Content must be at least 10 characters' });
  });

  it.each([
    ['Company', 'A', { name: 'Name must be at least 2 characters' }],
    ['Exam', '', { name: 'Exam name is required' }],
    ['Role', 'QA', {}],
  ] as const)('%s name %j', (kind, name, faults) => expect(entryFaults(kind, { name, type: '4', difficulty: 'EASY' })).toEqual(faults));

  const entry = { name: 'Acme', type: '4', difficulty: 'EASY', image: '', minSalary: '', maxSalary: '', openings: '', applied: '' };
  it.each([
    [{ image: 'javascript:alert(1)' }, { image: 'The image address must start with http:// or https://' }],
    [{ image: 'data:image/png;base64,AAAA' }, { image: 'The image address must start with http:// or https://' }],
    [{ image: 'file:///etc/passwd' }, { image: 'The image address must start with http:// or https://' }],
    [{ image: 'https://cdn.example/logo.png' }, {}],
    [{ image: '  http://cdn.example/logo.png ' }, {}],
    [{ minSalary: '12', maxSalary: '8' }, { minSalary: 'Minimum salary cannot be more than the maximum salary' }],
    [{ minSalary: '8', maxSalary: '8' }, {}],
    [{ minSalary: '8', maxSalary: '' }, {}],
    [{ minSalary: '-1', maxSalary: '-5' }, { minSalary: 'Minimum salary cannot be negative', maxSalary: 'Maximum salary cannot be negative' }],
    [{ openings: '-3' }, { openings: 'Job openings cannot be negative' }],
    [{ openings: '0', applied: '0' }, {}],
    [{ applied: '-1' }, { applied: 'Candidates applied cannot be negative' }],
  ])('entry fields %j', (fields, faults) => expect(entryFaults('Company', { ...entry, ...fields })).toEqual(faults));

  it.each([
    [{ name: '', description: 'A long description' }, { name: 'Interview name is required' }],
    [{ name: 'N', description: 'A long description' }, { name: 'Name must be at least 2 characters' }],
    [{ name: 'NN', description: 'short' }, { description: 'Description must be at least 10 characters' }],
    [{ name: 'NN', description: '' }, { description: 'Interview description is required' }],
  ])('interview set %j', (form, faults) => {
    expect(interviewFaults({ ...form, difficulty: 'EASY', type: 'TECHNICAL' })).toEqual(faults);
  });

  it.each([
    ['0', 'Time duration must be at least 1 minute'],
    ['', 'Time duration is required'],
    ['1', undefined],
  ])('round time %j', (time, fault) => expect(roundFaults({ name: 'R', info: 'i', types: ['MCQ'], time }).time).toBe(fault));
});
