import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CodeCopy, contestCodeIdentity, dropAttemptDrafts, practiceCodeIdentity, type CodeStatus } from '@/features/practice';
import { draftKey } from '@/lib/workingCopy';

const js = practiceCodeIdentity(7, 'javascript');
const py = practiceCodeIdentity(7, 'python');
const starter = 'function f() {}';

let statuses: CodeStatus[];
const make = () => new CodeCopy({ target: null, debounceMs: 50, onStatus: (s) => statuses.push(s) });

beforeEach(() => {
  localStorage.clear();
  statuses = [];
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe('typed code kept per problem and language', () => {
  it('is kept after the wait, comes back in a new copy, and says where it stands on the way', () => {
    const a = make();
    expect(a.open(js, starter)).toEqual({ code: starter, stale: false });
    expect(a.status()).toBe('start');
    a.edit('mine');
    expect(a.status()).toBe('pending');
    expect(localStorage.getItem(draftKey(js))).toBeNull();
    vi.advanceTimersByTime(50);
    expect(a.status()).toBe('draft');
    expect(statuses.at(-1)).toBe('draft');
    // a reload or a new visit of the page
    expect(make().open(js, starter)).toEqual({ code: 'mine', stale: false });
  });

  it('writes waiting edits when the page moves to another language or goes', () => {
    const a = make();
    a.open(js, starter);
    a.edit('js edits');
    a.open(py, 'def f(): pass');
    a.edit('py edits');
    a.dispose();
    const b = make();
    expect(b.open(js, starter).code).toBe('js edits');
    expect(b.open(py, 'def f(): pass').code).toBe('py edits');
  });

  it('drops a draft equal to the start code, and one the store now holds; later edits stay over the stored code', () => {
    const a = make();
    a.open(js, starter);
    a.edit('x');
    a.edit(starter);
    vi.advanceTimersByTime(50);
    expect(localStorage.getItem(draftKey(js))).toBeNull();
    expect(a.status()).toBe('start');

    a.edit('sent');
    a.saved(js, 'sent');
    expect(localStorage.getItem(draftKey(js))).toBeNull();
    expect(a.status()).toBe('stored');
    expect(make().open(js, 'sent', { stored: true })).toEqual({ code: 'sent', stale: false });

    // typed while the run was on its way
    a.edit('sent, then more');
    a.saved(js, 'sent');
    expect(a.status()).toBe('draft');
    expect(make().open(js, 'sent', { stored: true })).toEqual({ code: 'sent, then more', stale: false });
  });

  it('ignores a save of another language than the open one', () => {
    const a = make();
    a.open(py, 'def f(): pass');
    a.edit('py edits');
    a.saved(js, 'py edits');
    vi.advanceTimersByTime(50);
    expect(make().open(py, 'def f(): pass').code).toBe('py edits');
  });

  it('a draft typed over an older stored code is stale until kept or dropped', () => {
    const a = make();
    a.open(js, 'old stored', { stored: true });
    a.edit('mine');
    a.dispose();
    const b = make();
    expect(b.open(js, 'newer stored', { stored: true })).toEqual({ code: 'mine', stale: true });
    b.keepDraft();
    expect(make().open(js, 'newer stored', { stored: true })).toEqual({ code: 'mine', stale: false });
    const c = make();
    c.open(js, 'newest', { stored: true });
    expect(c.discard()).toBe('newest');
    expect(make().open(js, 'newest', { stored: true })).toEqual({ code: 'newest', stale: false });
  });

  it('says when the draft could not be written', () => {
    const full = { getItem: () => null, setItem: () => { throw new Error('quota'); }, removeItem: () => {} };
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const a = new CodeCopy({ target: null, debounceMs: 50, storage: () => full });
    a.open(js, starter);
    a.edit('mine');
    vi.advanceTimersByTime(50);
    expect(a.status()).toBe('unkept');
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});

describe('contest attempt drafts', () => {
  it('belong to their attempt, and an ended attempt\'s go while others stay', () => {
    const a = make();
    a.open(contestCodeIdentity('A1', 7, 'javascript'), starter);
    a.edit('attempt one');
    a.open(contestCodeIdentity('A2', 7, 'javascript'), starter);
    expect(a.status()).toBe('start');
    a.edit('attempt two');
    a.open(js, starter);
    expect(a.status()).toBe('start');
    dropAttemptDrafts('A1');
    const b = make();
    expect(b.open(contestCodeIdentity('A1', 7, 'javascript'), starter).code).toBe(starter);
    expect(b.open(contestCodeIdentity('A2', 7, 'javascript'), starter).code).toBe('attempt two');
  });
});
