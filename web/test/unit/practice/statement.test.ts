import { describe, expect, it } from 'vitest';
import { availableLanguages, classifyTags, constraintItems, examplesOf, exampleInputText, argumentsText, normalisePlaylist, neighbours } from '@/features/practice';

describe('tag classification', () => {
  it('sorts companies and categories, each once', () => {
    const tags = [{ tag: ' Google ' }, { tag: 'array' }, { tag: 'Matrix' }, { tag: 'Argusoft India Ltd' }, { tag: 'google' }, { tag: 'dp-ish' }, { tag: 'trie' }, 'TCS'];
    expect(classifyTags(tags)).toEqual({ companies: ['google', 'argusoft india ltd', 'tcs'], categories: ['Arrays & Matrix', 'Trees'] });
    expect(classifyTags(null)).toEqual({ companies: [], categories: [] });
  });
});

describe('constraint clean-up', () => {
  it.each([
    ['text lines', '- 1 \\u2264 n \\u2264 10^5\n\n• nums[i] > 0\n3. "k is even"\n* \'x\'', ['1 ≤ n ≤ 10^5', 'nums[i] > 0', 'k is even', 'x']],
    ['JSON text of a list', JSON.stringify(['1 <= n', '', '"a"b"']), ['1 <= n', 'a"b']],
    ['a list', ['  - two  ', 3], ['two', '3']],
    ['nothing', null, []],
  ])('%s', (_, input, want) => {
    expect(constraintItems(input)).toEqual(want);
  });
});

describe('examples', () => {
  it('reads JSON text and writes inputs', () => {
    const [e] = examplesOf({ public_test_case: JSON.stringify([{ input: { s: 'ab', n: 2, a: [1] }, output: true }]) });
    expect(exampleInputText(e.input)).toBe('s = ab, n = 2, a = [1]');
    expect(argumentsText(e.input)).toBe('s = "ab", n = 2, a = [1]');
    expect(exampleInputText('raw')).toBe('raw');
    expect(examplesOf({ public_test_case: '{broken' })).toEqual([]);
  });
});

it('languages follow the server order without repeats, else all five', () => {
  expect(availableLanguages([{ language: 'py' }, { language: 'cpp' }, { language: 'py' }, { language: 'rust' }]).map((l) => l.name)).toEqual(['python', 'cpp']);
  expect(availableLanguages([]).map((l) => l.short)).toEqual(['js', 'py', 'cpp', 'c', 'java']);
});

describe('playlist details', () => {
  const questions = [{ id: 5, name: 'A' }, { question_id: 6, name: 'B', difficulty: 'HARD', solved: true }];
  it.each([
    ['flat', { playlist: { playlist_id: 2, name: 'Arrays' }, questions }],
    ['under data', { data: { playlist: { playlist_id: 2, name: 'Arrays' }, questions } }],
    ['in a list', [{ playlist: { playlist_id: 2, name: 'Arrays', questions } }]],
  ])('%s', (_, body) => {
    const d = normalisePlaylist(body)!;
    expect(d.playlist.name).toBe('Arrays');
    expect(d.questions.map((q) => [q.question_id, q.difficulty, q.solved])).toEqual([[5, 'EASY', false], [6, 'HARD', true]]);
    expect(neighbours(d.questions, '6')).toMatchObject({ position: 2, count: 2, previous: { name: 'A' }, next: null });
    expect(neighbours(d.questions, 99)).toBeNull();
  });
});
