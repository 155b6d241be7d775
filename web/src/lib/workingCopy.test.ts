// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { WorkingCopy, changedAfterEditsText, draftKey, readDraft, threeWayMerge, type DraftRecord } from './workingCopy';
import { MemoryStore } from '../../test/unit/support/memoryStore';


class Page {
  listeners = new Set<() => void>();
  addEventListener(_: string, f: () => void) {
    this.listeners.add(f);
  }
  removeEventListener(_: string, f: () => void) {
    this.listeners.delete(f);
  }
  hide() {
    for (const f of this.listeners) f();
  }
}

interface Doc {
  name: string;
  summary: string;
  skills: string[];
}
const doc = (over: Partial<Doc> = {}): Doc => ({ name: 'Ada', summary: 'old', skills: ['C'], ...over });
const resume = { kind: 'resume', id: '7' };

let store: MemoryStore;
let page: Page;
const copy = <T,>(identity = resume, key?: string) =>
  new WorkingCopy<T>({ key, identity, storage: () => store, target: page, debounceMs: 50, now: () => 1000 });

beforeEach(() => {
  store = new MemoryStore();
  page = new Page();
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe('working copy', () => {
  it('writes the draft after the wait, at pagehide or on flush, with the base and original it started from', () => {
    const wc = copy<Doc>();
    expect(wc.open({ value: doc(), version: 'v1' })).toEqual({ state: 'none' });
    wc.edit(doc({ summary: 'n' }));
    expect(store.getItem(wc.key)).toBeNull();
    vi.advanceTimersByTime(50);
    expect(readDraft<Doc>(store, wc.key, resume)).toMatchObject({ base: 'v1', original: doc(), value: doc({ summary: 'n' }) });
    wc.edit(doc({ summary: 'ne' }));
    page.hide();
    expect(readDraft<Doc>(store, wc.key, resume)?.value.summary).toBe('ne');
    wc.edit(doc({ summary: 'new' }));
    expect(wc.flush()).toBe(true);
    expect(readDraft<Doc>(store, wc.key, resume)).toMatchObject({ base: 'v1', original: doc(), value: doc({ summary: 'new' }) });
  });

  it('restores a draft of the current version and drops one that equals the saved state again', () => {
    const first = copy<Doc>();
    first.open({ value: doc(), version: 'v1' });
    first.edit(doc({ summary: 'typed' }));
    first.dispose();
    const again = copy<Doc>();
    expect(again.open({ value: doc(), version: 'v1' })).toMatchObject({ state: 'current', draft: { value: doc({ summary: 'typed' }) } });
    again.edit(doc());
    again.flush();
    expect(store.getItem(again.key)).toBeNull();
  });

  it('a stale draft merges the fields it changed onto the newer server version', () => {
    const wc = copy<Doc>();
    wc.open({ value: doc(), version: 'v1' });
    wc.edit(doc({ name: 'Ada L.' }));
    wc.flush();
    const later = copy<Doc>();
    const r = later.open({ value: doc({ summary: 'written elsewhere' }), version: 'v2' });
    expect(r).toMatchObject({ state: 'stale', merged: doc({ name: 'Ada L.', summary: 'written elsewhere' }), conflicts: [] });
  });

  it('a stale draft that changed a field the server also changed is a conflict, never merged', () => {
    const wc = copy<Doc>();
    wc.open({ value: doc(), version: 'v1' });
    wc.edit(doc({ summary: 'mine' }));
    wc.flush();
    const r = copy<Doc>().open({ value: doc({ summary: 'theirs' }), version: 'v2' });
    expect(r).toMatchObject({ state: 'stale', merged: null, conflicts: ['summary'] });
  });

  it('a text draft of an older version is stale without a merge', () => {
    const code = { kind: 'practice-code', id: '12:python' };
    const wc = copy<string>(code);
    wc.open({ value: 'starter', version: 'starter' });
    wc.edit('mine');
    wc.flush();
    expect(copy<string>(code).open({ value: 'saved elsewhere', version: 'saved elsewhere' })).toMatchObject({ state: 'stale', merged: null, conflicts: [] });
  });

  it('a draft is never read under another identity, and rebinding writes the old one first', () => {
    const key = 'shared-key';
    const a = copy<string>({ kind: 'project', id: 'A' }, key);
    a.open({ value: 'a0', version: '1' });
    a.edit('a1');
    a.rebind({ kind: 'project', id: 'B' });
    expect(readDraft<string>(store, key, { kind: 'project', id: 'A' })?.value).toBe('a1');
    expect(a.open({ value: 'b0', version: '1' })).toEqual({ state: 'none' });
    expect(readDraft<string>(store, key, { kind: 'project', id: 'A' })?.value).toBe('a1');
  });

  it('a new document keeps its draft when it gets its server id', () => {
    const wc = copy<string>({ kind: 'resume', id: 'draft-1' });
    wc.open({ value: '', version: null });
    wc.edit('typed');
    wc.rebind({ kind: 'resume', id: '9' }, { carry: true });
    expect(readDraft<string>(store, draftKey({ kind: 'resume', id: 'draft-1' }), { kind: 'resume', id: 'draft-1' })).toBeNull();
    expect(readDraft<string>(store, wc.key, { kind: 'resume', id: '9' })?.value).toBe('typed');
  });

  it('a save drops the draft it holds and rebases edits made while it was on its way', () => {
    const wc = copy<Doc>();
    wc.open({ value: doc(), version: 'v1' });
    wc.edit(doc({ summary: 'a' }));
    wc.flush();
    wc.markSaved({ value: doc({ summary: 'a' }), version: 'v2' });
    expect(store.getItem(wc.key)).toBeNull();
    wc.edit(doc({ summary: 'ab' }));
    wc.markSaved({ value: doc({ summary: 'a' }), version: 'v3' });
    const kept = JSON.parse(store.getItem(wc.key)!) as DraftRecord<Doc>;
    expect(kept).toMatchObject({ base: 'v3', original: doc({ summary: 'a' }), value: doc({ summary: 'ab' }) });
  });

  it('unreadable or foreign records read as none', () => {
    store.setItem(draftKey(resume), 'not json');
    expect(copy<Doc>().open({ value: doc(), version: 'v1' })).toEqual({ state: 'none' });
    store.setItem(draftKey(resume), JSON.stringify({ v: 1, kind: 'resume', id: '8', value: doc() }));
    expect(copy<Doc>().open({ value: doc(), version: 'v1' })).toEqual({ state: 'none' });
  });
});

describe('threeWayMerge', () => {
  it.each([
    ['only mine changed', { a: 1, b: 1 }, { a: 2, b: 1 }, { a: 1, b: 1 }, { a: 2, b: 1 }, []],
    ['only theirs changed', { a: 1, b: 1 }, { a: 1, b: 1 }, { a: 1, b: 3 }, { a: 1, b: 3 }, []],
    ['different fields', { a: 1, b: 1 }, { a: 2, b: 1 }, { a: 1, b: 3 }, { a: 2, b: 3 }, []],
    ['same change on both', { a: 1 }, { a: 2 }, { a: 2 }, { a: 2 }, []],
    ['nested fields', { p: { x: 1, y: 1 } }, { p: { x: 2, y: 1 } }, { p: { x: 1, y: 3 } }, { p: { x: 2, y: 3 } }, []],
    ['an array is one field', { l: [1] }, { l: [1, 2] }, { l: [0, 1] }, { l: [0, 1] }, ['l']],
    ['a field mine removed', { a: 1, b: 1 }, { a: 1 }, { a: 1, b: 1, c: 1 }, { a: 1, c: 1 }, []],
  ])('%s', (_, original, mine, theirs, merged, conflicts) => {
    expect(threeWayMerge<unknown>(original, mine, theirs)).toEqual({ merged, conflicts });
  });
});

it('says when the server copy changed', () => {
  expect(changedAfterEditsText('résumé', '2026-03-05T14:07:00')).toBe('This résumé was changed on March 5, 2026 at 2:07 PM after these edits');
});
