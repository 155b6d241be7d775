import { describe, expect, it } from 'vitest';
import { readJudgeReply, requestErrorText, verdictOf } from '@/features/practice';

describe('verdict of a submission', () => {
  it.each([
    [{ passed: true, error: 'Time Limit Exceeded' }, 'accepted'],
    [{ passed: false, error: 'Time Limit Exceeded on test 7' }, 'slow'],
    [{ passed: false, error: 'Process timed out' }, 'slow'],
    [{ passed: false, error: 'NullPointerException at line 3' }, 'crash'],
    [{ passed: false, error: 'Segmentation fault (core dumped)' }, 'crash'],
    [{ passed: false, error: 'error: expected ;' }, 'compile'],
    [{ passed: false, error: 'SyntaxError: unexpected token' }, 'compile'],
    [{ passed: false }, 'wrong'],
    [{ passed: false, error: 'Output mismatch' }, 'wrong'],
  ])('%j is %s', (output, verdict) => {
    expect(verdictOf(output)).toBe(verdict);
  });
});

describe('failed request text', () => {
  const reply = (data: unknown) => ({ message: 'Request failed with status code 500', response: { status: 500, data } });
  it.each([
    [reply({ message: 'Judge busy', detailed: 'queue full' }), 'Judge busy — queue full'],
    [reply({ message: 'Judge busy', detailed: 'Judge busy' }), 'Judge busy'],
    [reply({ detailed: 'queue full' }), 'queue full'],
    [reply({}), 'Request failed with status code 500'],
    [{ message: '' }, 'Syntax Error: Failed to execute the code'],
    [null, 'Syntax Error: Failed to execute the code'],
  ])('%j', (e, text) => {
    expect(requestErrorText(e)).toBe(text);
  });
});

it('reads the judge reply, keeping only what it holds', () => {
  expect(readJudgeReply({ output: { passed: true, result: 0 }, time: 0.5 })).toEqual({ output: { passed: true, result: 0 }, time: 0.5 });
  expect(readJudgeReply({ output: { passed: 'yes', error: '' } })).toEqual({ output: { passed: false } });
  expect(readJudgeReply('<html>')).toEqual({ output: { passed: false } });
});
