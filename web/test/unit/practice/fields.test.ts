import { describe, expect, it } from 'vitest';
import { checkField, expectedKind, fieldKind, inputFields, readExpected, readProblemRecord, type ProblemRecord } from '@/features/practice';

const problem = (p: Record<string, unknown>): ProblemRecord => readProblemRecord({ id: 1, ...p });

describe('parameter types', () => {
  it.each([
    ['int[][]', { kind: 'matrix' }],
    ['2D grid', { kind: 'matrix' }],
    ['List<Integer>', { kind: 'array', element: 'int' }],
    ['vector<string>', { kind: 'array', element: 'string' }],
    ['int[]', { kind: 'array', element: 'int' }],
    ['double[]', { kind: 'array', element: 'double' }],
    ['ArrayList', { kind: 'array', element: 'int' }],
    ['bigint', { kind: 'long' }],
    ['number', { kind: 'double' }],
    [' Integer ', { kind: 'int' }],
    ['Boolean', { kind: 'boolean' }],
    ['char', { kind: 'string' }],
    ['TreeNode', { kind: 'other', text: 'TreeNode' }],
  ])('%s', (text, kind) => {
    expect(fieldKind(text)).toEqual(kind);
  });
});

describe('fields of a problem', () => {
  const examples = JSON.stringify([{ input: { nums: [2, 7], target: 9, word: 'hi' }, output: [0, 1] }]);

  it('takes the signature first, with defaults from the first example', () => {
    const fields = inputFields(problem({ spec: { params: [{ name: 'nums', type: 'int[]' }, { name: 'k', type: 'int' }] }, public_test_case: examples }));
    expect(fields.map((f) => [f.name, f.type.kind, f.defaultText, f.placeholder])).toEqual([
      ['nums', 'array', '[2,7]', 'e.g. [2, 7, 11, 15]'],
      ['k', 'int', '0', 'e.g. 5 or -2'],
    ]);
  });

  it.each([
    ['a JSON list', JSON.stringify([{ name: 'target', type: 'long' }]), [['target', 'long', '9']]],
    ['a JSON object', JSON.stringify({ word: 'string', flag: 'bool' }), [['word', 'string', 'hi'], ['flag', 'boolean', 'true']]],
    ['"name: type" text', 'target: double; word: str', [['target', 'double', '9'], ['word', 'string', 'hi']]],
    ['"type name" text', 'int target\nString word', [['target', 'int', '9'], ['word', 'string', 'hi']]],
    ['a single word guessed from the example', 'nums', [['nums', 'array', '[2,7]']]],
  ])('reads params given as %s', (_, params, want) => {
    const fields = inputFields(problem({ params, public_test_case: examples }));
    expect(fields.map((f) => [f.name, f.type.kind, f.defaultText])).toEqual(want);
  });

  it('falls back to the example keys, then to one text field', () => {
    expect(inputFields(problem({ public_test_case: examples })).map((f) => [f.name, f.type.kind])).toEqual([
      ['nums', 'array'],
      ['target', 'int'],
      ['word', 'string'],
    ]);
    expect(inputFields(problem({})).map((f) => [f.name, f.type.kind, f.defaultText])).toEqual([['input', 'string', '']]);
  });

  it('an array in the first example turns a scalar type into an array', () => {
    const [f] = inputFields(problem({ params: 'nums: int', public_test_case: examples }));
    expect(f.type).toEqual({ kind: 'array', element: 'int' });
  });
});

describe('field checks', () => {
  const f = (kind: string, element?: string) => ({ name: 'x', type: (element ? { kind, element } : { kind }) as never });
  it.each([
    [f('int'), '5.5', 'x must be a valid integer (e.g. 5, -2)'],
    [f('int'), '', 'x is required'],
    [f('int'), '9007199254740993', 'x exceeds integer limits'],
    [f('long'), '1e5', 'x must be a valid integer'],
    [f('double'), 'pi', 'x must be a valid decimal number'],
    [f('boolean'), 'yes', 'x must be true or false'],
    [f('array', 'int'), '[1,"a"]', 'x[1] must be an integer'],
    [f('array', 'double'), '[1, true]', 'x[1] must be a number'],
    [f('array', 'string'), '["a", 2]', 'x[1] must be a string'],
    [f('array', 'boolean'), '[1]', 'x[0] must be a boolean'],
    [f('array', 'int'), '[1, 2', 'x is not a valid JSON array (e.g. [2, 7, 11, 15])'],
    [f('array', 'int'), '{"a":1}', 'x must be an array (e.g. [2, 7, 11, 15])'],
    [f('matrix'), '[[1]', 'x is not a valid 2D JSON array'],
    [f('matrix'), '[1, 2]', 'x must be a 2D array (e.g. [[1,2],[3,4]])'],
  ])('refuses %j %s', (field, text, error) => {
    expect(checkField(field, text)).toEqual({ ok: false, error });
  });

  it.each([
    [f('int'), ' -2 ', -2],
    [f('long'), '1000000000000000', 1e15],
    [f('double'), '3.14', 3.14],
    [f('boolean'), 'TRUE', true],
    [f('boolean'), 'False', false],
    [f('string'), '"hello"', 'hello'],
    [f('string'), "'hi'", 'hi'],
    [f('string'), '', ''],
    [f('array', 'int'), '[2, 7]', [2, 7]],
    [f('matrix'), '[[1,2],[3]]', [[1, 2], [3]]],
    [{ name: 'x', type: { kind: 'other', text: 'Node' } as never }, '{"v":1}', { v: 1 }],
    [{ name: 'x', type: { kind: 'other', text: 'Node' } as never }, 'abc', 'abc'],
  ])('reads %j %s', (field, text, value) => {
    expect(checkField(field, text)).toEqual({ ok: true, value });
  });
});

describe('expected value', () => {
  it.each([
    [{ returns: 'string' }, '"ok"', 'ok'],
    [{ spec: { returns: 'int' } }, '42', 42],
    [{ returns: 'boolean' }, 'TRUE', true],
    [{ returns: 'int[]' }, '[1, 2]', [1, 2]],
    [{ returns: 'int[]' }, 'not json', 'not json'],
    [{ public_test_case: JSON.stringify([{ input: {}, output: 'abc' }]) }, "'abc'", 'abc'],
    [{ returns: 'int' }, '   ', undefined],
  ])('%j reads %s', (p, text, value) => {
    expect(readExpected(expectedKind(problem(p as Partial<ProblemRecord>)), text)).toEqual(value);
  });
});
