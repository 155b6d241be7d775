import { describe, expect, it } from 'vitest';
import { allowedMinutes, fetchHackathon, readHackathonList } from '@/features/hackathons';
import { examplesOf, readProblemReply, readProblemRecord } from '@/features/practice';

describe('the problem record as every page reads it', () => {
  it.each([
    ['missing fields', {}, { id: 42, name: '', description: '', expected_time: null, spec: null, signature: null, returns: null, extras: null }],
    ['zeros', { id: 0, name: 0, expected_time: 0, description: 0 }, { id: 0, name: '0', expected_time: null, description: '0' }],
    ['text where numbers go', { id: '7', expected_time: ' 15 ', difficulty: 'HARD' }, { id: '7', expected_time: 15, difficulty: 'HARD' }],
    ['unreadable text', { expected_time: 'soon', extras: '{not json' }, { expected_time: null, extras: null }],
    [
      'objects where text goes',
      { name: { en: 'Sum' }, description: ['a'], returns: { type: 'int' }, difficulty: { level: 1 }, constraints: { max: 5 } },
      { name: '', description: '', returns: null },
    ],
    [
      'a signature with stray entries',
      { spec: { params: [{ name: 'a', type: 'int' }, { type: 'int' }, 'b', { name: { x: 1 } }], returns: 5 } },
      { spec: { params: [{ name: 'a', type: 'int' }], returns: '5' } },
    ],
    ['extras as JSON text', { extras: '{"videoUrl":"https://v.example/a","editorialUrl":{"x":1}}' }, { extras: { videoUrl: 'https://v.example/a' } }],
    ['constraints as a list', { constraints: ['1 <= n', 3, { x: 1 }, null] }, { constraints: ['1 <= n', '3'] }],
  ])('%s', (_, raw, expected) => {
    const read = readProblemRecord(raw as Record<string, unknown>, 42);
    expect(read).toMatchObject(expected);
    // fields of another type are dropped, never passed on
    if ('difficulty' in raw && typeof raw.difficulty !== 'string') expect(read).not.toHaveProperty('difficulty');
    if ('constraints' in raw && !Array.isArray(raw.constraints) && typeof raw.constraints !== 'string') expect(read).not.toHaveProperty('constraints');
  });

  it.each([
    ['text', 'Because 2 + 3 = 5', 'Because 2 + 3 = 5'],
    ['a number', 5, '5'],
    ['an object', { text: 'Because' }, undefined],
    ['a list', ['Because'], undefined],
    ['null', null, undefined],
  ])('an example explanation given as %s', (_, explanation, expected) => {
    const cases = JSON.stringify([{ input: { a: 2, b: 3 }, output: 5, explanation, description: { nested: true } }]);
    const [e] = examplesOf(readProblemRecord({ public_test_case: cases }));
    expect(e.explanation).toBe(expected);
    expect(e.description).toBeUndefined();
    expect(e.input).toEqual({ a: 2, b: 3 });
  });

  it('keeps the examples text as it came, for the judge', () => {
    const text = '[{"input":{"a":1},"output":1}]';
    expect(readProblemRecord({ public_test_case: text }).public_test_case).toBe(text);
    expect(readProblemRecord({ public_test_case: { not: 'a list' } })).not.toHaveProperty('public_test_case');
  });

  it('reads tags and languages to their own shapes and refuses a reply without a question', () => {
    const reply = readProblemReply(
      {
        question: { id: 9, name: 'Nine' },
        code_tags: [{ tag: 'array' }, 'graph', { tag: { x: 1 } }, null],
        code_languages: [{ language: 'py', starter_code: 'def f(): pass' }, { language: 'js', starter_code: { x: 1 } }, { starter_code: 'x' }],
      },
      9,
    );
    expect(reply?.tags).toEqual([{ tag: 'array' }, { tag: 'graph' }]);
    expect(reply?.languages).toEqual([
      { language: 'py', starter_code: 'def f(): pass' },
      { language: 'js', starter_code: '' },
    ]);
    expect(readProblemReply({ question: 'Nine' })).toBeNull();
    expect(readProblemReply(null)).toBeNull();
  });
});

describe("the contest's allowed time", () => {
  it.each([
    ['missing', undefined, null],
    ['null', null, null],
    ['zero', 0, null],
    ['negative', -5, null],
    ['empty text', ' ', null],
    ['unreadable text', '90 minutes', null],
    ['an object', { minutes: 90 }, null],
    ['a number', 90, 90],
    ['text of a number', '45', 45],
  ])('%s', (_, v, expected) => {
    expect(allowedMinutes(v)).toBe(expected);
    // a contest of unknown time keeps 0, which the contest layout never counts down from
    const [h] = readHackathonList({ data: [{ id: 1, allowed_time: v }] });
    expect(h.allowed_time).toBe(expected ?? 0);
  });
});

describe('one contest from the list reply', () => {
  const clientWith = (data: unknown) => ({ get: async () => ({ status: 200, data }) }) as unknown as Parameters<typeof fetchHackathon>[1];
  it.each([
    ['the asked record among others', { data: [{ id: 4, name: 'Four' }, { id: 5, name: 'Five' }] }, 'Five'],
    ['only another record', { data: [{ id: 4, name: 'Four', allowed_time: 30, questions: '[1]' }] }, null],
    ['no record at all', { data: [] }, null],
    ['the asked record alone, its id as text', { data: { id: '5', name: 'Five' } }, 'Five'],
  ])('%s', async (_, body, name) => {
    const h = await fetchHackathon(5, clientWith(body));
    expect(h?.name ?? null).toBe(name);
  });
});
