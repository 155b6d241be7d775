import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanTail, codeStoreKey, readCodeStore, saveCode, savedCode } from '@/features/practice';

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('tail clean-up', () => {
  const js = 'const f = (a) => a.map((x) => ({ v: x }));\nconsole.log(f([1]));\n';
  it.each([
    ['stray "})))" and ");" after the code', 'function add(a, b) {\n  return a + b;\n}})))\n);', 'function add(a, b) {\n  return a + b;\n}'],
    ['balanced code containing "}))"', js, js],
    ['trailing blanks after balanced code', 'int main() { return f((g())); }\n\n   ', 'int main() { return f((g())); }\n\n   '],
    ['four closers in a row, one extra', 'print(len([[1]]))))\n', 'print(len([[1]]))'],
    ['an open bracket in a string', 's = "("\nprint(f(g(h()))))\n', 's = "("\nprint(f(g(h()))))\n'],
    ['no trigger', 'f(x));', 'f(x));'],
  ])('%s', (_, code, want) => {
    expect(cleanTail(code)).toBe(want);
  });
});

describe('"tamsketCodes"', () => {
  it('updates the problem entry or appends a new one', () => {
    localStorage.setItem(codeStoreKey, JSON.stringify([{ 7: { javascript: 'old' } }, { 8: { python: 'p' } }]));
    saveCode(7, 'javascript', 'new');
    saveCode(7, 'cpp', 'c++');
    saveCode(9, 'java', 'j');
    expect(JSON.parse(localStorage.getItem(codeStoreKey)!)).toEqual([
      { 7: { javascript: 'new', cpp: 'c++' } },
      { 8: { python: 'p' } },
      { 9: { java: 'j' } },
    ]);
    expect(savedCode('8', 'python')).toBe('p');
    expect(savedCode(8, 'java')).toBeUndefined();
  });

  it('only updates with onlyExisting', () => {
    saveCode(3, 'c', 'x', { onlyExisting: true });
    expect(localStorage.getItem(codeStoreKey)).toBeNull();
  });

  it.each([
    ['unreadable JSON', '{nope'],
    ['a non-array value', '{"7":{"javascript":"x"}}'],
  ])('ignores %s and starts again on save', (_, stored) => {
    localStorage.setItem(codeStoreKey, stored);
    expect(readCodeStore()).toEqual([]);
    expect(savedCode(7, 'javascript')).toBeUndefined();
    saveCode(7, 'javascript', 'y');
    expect(JSON.parse(localStorage.getItem(codeStoreKey)!)).toEqual([{ 7: { javascript: 'y' } }]);
  });

  it('a storage that refuses writes is ignored', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    expect(() => saveCode(1, 'c', 'x')).not.toThrow();
    expect(warn).toHaveBeenCalledWith('Failed to save code to localStorage:', expect.any(Error));
  });
});
