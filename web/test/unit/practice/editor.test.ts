import { describe, expect, it } from 'vitest';
import { convertValue, emptyDraft, problemBody, problemDraftError, schoolIdOf, type ProblemDraft } from '@/features/practice';

const good = (): ProblemDraft => ({
  ...emptyDraft(),
  name: 'Add two',
  description: 'Add **a** and b.',
  languages: ['python'],
  tagIds: ['4'],
  params: [{ key: 'a', type: 'Integer' }, { key: 'b', type: 'Float' }],
  cases: [
    { input: { a: '1', b: '2.5' }, output: '3.5' },
    { input: { a: '5', b: '0' }, output: '5' },
    { input: { a: '-2', b: '1' }, output: '-1' },
  ],
});

describe('problem editor checks, in order', () => {
  it.each<[string, (d: ProblemDraft) => void, string | null]>([
    ['a complete problem', () => {}, null],
    ['no language', (d) => (d.languages = []), 'Select at least one language'],
    ['no tag', (d) => (d.tagIds = []), 'Please add tags'],
    ['blank description', (d) => (d.description = '  '), 'Please add description'],
    ['no name', (d) => (d.name = ''), 'All fields are required'],
    ['no visibility', (d) => (d.visibility = ''), 'All fields are required'],
    ['no parameter', (d) => (d.params = []), 'You need at least one parameter'],
    ['a parameter without key', (d) => (d.params[1].key = ' '), 'All parameters must have keys'],
    ['no test case', (d) => (d.cases = []), 'You need at least one test case'],
    ['two test cases', (d) => (d.cases = d.cases.slice(0, 2)), 'Please add at least 3 test cases'],
    ['a missing output', (d) => (d.cases[2].output = ''), 'All test cases must have complete inputs and outputs'],
    ['a value that is not an integer', (d) => (d.cases[0].input.a = 'abc'), 'All test cases must have complete inputs and outputs'],
    ['a custom type with Java', (d) => ((d.params[0].type = 'Custom'), (d.languages = ['python', 'java'])), 'Note: Only JavaScript and Python are supported for custom types'],
    // several faults at once: the earliest check speaks
    ['no tag, no description, two cases', (d) => ((d.tagIds = []), (d.description = ''), (d.cases = d.cases.slice(0, 2))), 'Please add tags'],
    ['no parameter key and two cases', (d) => ((d.params[0].key = ''), (d.cases = d.cases.slice(0, 2))), 'All parameters must have keys'],
  ])('%s', (_, change, want) => {
    const d = good();
    change(d);
    expect(problemDraftError(d)).toBe(want);
  });
});

describe('test-case values in their parameter type', () => {
  it.each([
    ['5', 'Integer', { ok: true, value: 5 }],
    ['2.5', 'Float', { ok: true, value: 2.5 }],
    ['true', 'Boolean', { ok: true, value: true }],
    ['false', 'Boolean', { ok: true, value: false }],
    ['x', 'Char', { ok: true, value: 'x' }],
    ['hello world', 'String', { ok: true, value: 'hello world' }],
    ['[1,2]', 'Custom', { ok: true, value: [1, 2] }],
    ['abc', 'Integer', { ok: false }],
    ['2.5', 'Integer', { ok: false }],
    ['1e', 'Float', { ok: false }],
    ['yes', 'Boolean', { ok: false }],
    ['ab', 'Char', { ok: false }],
    ['', 'String', { ok: false }],
  ])('%j as %s', (text, type, want) => expect(convertValue(text, type)).toEqual(want));
});

describe('saved problem shape', () => {
  it('keeps JSON texts, converts values and makes the first two cases public', () => {
    const body = problemBody(good(), 7);
    expect(JSON.parse(body.question.public_test_case)).toEqual([
      { input: { a: 1, b: 2.5 }, output: '3.5' },
      { input: { a: 5, b: 0 }, output: '5' },
    ]);
    expect(JSON.parse(body.test_case)).toHaveLength(3);
    expect(JSON.parse(body.question.params)).toEqual({ a: 'Integer', b: 'Float' });
    expect(JSON.parse(body.question.allowed_languages)).toEqual(['python']);
    expect(body.question).toMatchObject({ type: 'DSA', visible: true, constraints: '', school_id: { Valid: true, Int16: 7 } });
    expect(body.tags).toEqual([4]);
  });

  it.each([
    ['All', 7, { Valid: false, Int16: 0 }],
    ['12', 7, { Valid: true, Int16: 12 }],
    ['', 7, { Valid: true, Int16: 7 }],
    ['', null, { Valid: false, Int16: 0 }],
  ])('institute %j (own %j)', (school, own, want) => expect(schoolIdOf(school, own)).toEqual(want));
});
