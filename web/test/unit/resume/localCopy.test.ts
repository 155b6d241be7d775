// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emptyResume, resumeForm, type Resume } from '@/features/resume';
import { localCopyKey, newTypedCopy, openResumeCopy, openTypedCopies, restoreOnto } from '@/features/resume/localCopy';
import { findCreated, keepNewDraft, markCreating, newDraftKey, readNewDraft } from '@/features/resume/newDraft';
import { writeSection } from '@/features/resume/write';
import { MemoryStore } from '../support/memoryStore';


let store: MemoryStore;
beforeEach(() => {
  store = new MemoryStore();
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

const open = (saved: Resume, version: string | null = 'v1', user = 301, id = '5', changedAt: number | null = null) =>
  openResumeCopy(user, id, { value: saved, version }, changedAt, { storage: () => store, target: null, now: () => 1000 });

const withProfile = (over: Partial<Resume['profile']>, base = emptyResume()): Resume => ({ ...base, profile: { ...base.profile, ...over } });
const withSummary = (summary: string, base = emptyResume()): Resume => ({ ...base, summary });

const lena = withSummary('Analyst who likes maps.', withProfile({ name: 'Lena Learner', location: 'Pune' }));

/** Leaves a copy of `edited` made on `saved` at `version`, as a page whose save died would. */
function keepCopy(saved: Resume, edited: Resume, version = 'v1', user = 301, id = '5') {
  const { copy } = open(saved, version, user, id);
  copy.edit(edited);
  copy.dispose();
}

describe("the builder's local copy", () => {
  it('is offered back while it differs from what the server holds, per user and résumé, and dropped otherwise', () => {
    const edited = withProfile({ location: 'Mumbai' }, lena);
    keepCopy(lena, edited);
    expect(open(lena, 'v1', 302).offered).toBeNull();
    expect(open(lena, 'v1', 301, '6').offered).toBeNull();
    expect(open(lena).offered).toMatchObject({ base: 'v1', original: lena, value: edited, at: 1000 });
    // the server got it after all
    expect(open(edited, 'v2').offered).toBeNull();
    expect(store.getItem(localCopyKey(301, '5'))).toBeNull();
    store.setItem(localCopyKey(301, '5'), '{"resume": 1');
    expect(open(lena).offered).toBeNull();
  });

  it('a reverted edit leaves no copy; a save drops the copy it holds and rebases later edits', () => {
    const { copy } = open(lena);
    copy.edit(withProfile({ location: 'Mumbai' }, lena));
    copy.flush();
    expect(store.getItem(localCopyKey(301, '5'))).not.toBeNull();
    copy.edit(structuredClone(lena));
    copy.flush();
    expect(store.getItem(localCopyKey(301, '5'))).toBeNull();

    const sent = withProfile({ location: 'Mumbai' }, lena);
    const later = withProfile({ location: 'Mumbai', phone: '98765 43210' }, lena);
    copy.edit(later);
    copy.markSaved({ value: sent, version: 'v2' });
    copy.dispose();
    expect(open(sent, 'v2').offered).toMatchObject({ base: 'v2', original: sent, value: later });
  });

  it('a full storage only warns', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const full = { getItem: () => null, setItem: () => { throw new DOMException('full', 'QuotaExceededError'); }, removeItem: () => {} };
    const { copy } = openResumeCopy(301, '5', { value: lena, version: 'v1' }, null, { storage: () => full, target: null });
    copy.edit(withProfile({ name: 'Meera' }, lena));
    expect(copy.flush()).toBe(false);
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});

describe('restoring a kept copy', () => {
  const edited = withProfile({ location: 'Mumbai' }, lena);
  const newer = withSummary('Analyst who builds route planners for 300 riders.', lena);

  it.each([
    ['onto the state it started from: the copy itself', lena, edited],
    ['onto a newer server version: the newer fields the copy did not touch survive', newer, withProfile({ location: 'Mumbai' }, newer)],
  ])('%s', (_, current, expected) => {
    keepCopy(lena, edited);
    const { offered } = open(current, current === lena ? 'v1' : 'v2');
    expect(restoreOnto(offered!, current)).toEqual({ state: 'clean', value: expected });
  });

  it('where both changed the same field the learner chooses, and either way the other changes stay', () => {
    const mine = withProfile({ name: 'Meera Nair', location: 'Mumbai' }, lena);
    const theirs = withSummary('Analyst who builds route planners.', withProfile({ name: 'Lena L.' }, lena));
    keepCopy(lena, mine);
    const { offered } = open(theirs, 'v2');
    const result = restoreOnto(offered!, theirs);
    expect(result).toMatchObject({ state: 'conflict', conflicts: ['profile.name'] });
    if (result.state !== 'conflict') return;
    expect(result.keepNewer).toEqual(withSummary(theirs.summary, withProfile({ name: 'Lena L.', location: 'Mumbai' }, lena)));
    expect(result.useEdits).toEqual(withSummary(theirs.summary, withProfile({ name: 'Meera Nair', location: 'Mumbai' }, lena)));
  });

  it('a copy kept before copies had a base: clean when the server has not changed since, the learner chooses otherwise', () => {
    const edited = withProfile({ location: 'Mumbai' }, lena);
    const old = (at: number) => store.setItem(localCopyKey(301, '5'), JSON.stringify({ resume: edited, at }));
    old(5_000);
    let { offered } = open(lena, '2025-01-01T00:00:00.000Z', 301, '5', 4_000);
    expect(restoreOnto(offered!, lena)).toEqual({ state: 'clean', value: edited });

    old(3_000);
    const newer = withSummary('Changed on the laptop.', lena);
    ({ offered } = open(newer, '2025-01-02T00:00:00.000Z', 301, '5', 4_000));
    const result = restoreOnto(offered!, newer);
    expect(result).toMatchObject({ state: 'conflict', conflicts: ['profile.location', 'summary'] });
  });
});

describe("a new résumé's first save", () => {
  const draftStore = () => {
    store.setItem(newDraftKey('d1'), JSON.stringify({ file_name: 'Data analyst', section: writeSection(emptyResume(), 1), created_at: 77 }));
    return store;
  };

  it('the draft keeps its name, start time and creation mark as its text changes', () => {
    const s = draftStore();
    expect(readNewDraft('d1', s)).toMatchObject({ fileName: 'Data analyst', creating: null });
    expect(markCreating('d1', 1234, s)).toBe(true);
    keepNewDraft('d1', lena, s);
    expect(readNewDraft('d1', s)).toEqual({ resume: lena, fileName: 'Data analyst', creating: 1234 });
    expect(JSON.parse(s.getItem(newDraftKey('d1'))!).created_at).toBe(77);
    expect(markCreating('gone', 1, s)).toBe(false);
  });

  it('the résumé it made is found in the list by the stamp of its parts and its name, and no other', () => {
    const sentSection = String(resumeForm(lena, 'Data analyst', 1234).get('section'));
    const list = {
      data: [
        { id: 3, file_name: 'Data analyst', section: writeSection(lena, 999), updated_at: '2025-01-01T00:00:00Z' },
        { id: 4, file_name: 'Other', section: sentSection },
        { id: 5, file_name: 'Data analyst', section: '{not json' },
        { id: 6, file_name: 'Data analyst', section: null },
        { id: 7, file_name: 'Data analyst', section: sentSection, updated_at: '2025-01-02T00:00:00Z' },
      ],
    };
    expect(findCreated(list, 'Data analyst', 1234)?.id).toBe(7);
    expect(findCreated(list, 'Data analyst', 1235)).toBeNull();
    expect(findCreated({ data: [] }, 'Data analyst', 1234)).toBeNull();
  });
});

describe('edits typed while a kept copy is offered', () => {
  const typeUnder = (saved: Resume, edited: Resume, stamp: string, at: number, user = 301, id = '5') => {
    const copy = newTypedCopy(user, id, { value: saved, version: 'v1' }, stamp, { storage: () => store, target: null, now: () => at });
    copy.edit(edited);
    copy.dispose();
  };
  const typed = (saved: Resume, user = 301, id = '5') => openTypedCopies(user, id, { value: saved, version: 'v1' }, { storage: () => store }).map((t) => t.offered.value);

  it("are kept per opening beside the offered copy, oldest first, each for its own user and résumé", () => {
    const later = withSummary('Analyst who ships dashboards.', lena);
    const earlier = withProfile({ name: 'Meera Nair' }, lena);
    typeUnder(lena, later, '2000', 2000);
    typeUnder(lena, earlier, '1000', 1000);
    keepCopy(lena, withProfile({ location: 'Mumbai' }, lena));
    expect(typed(lena)).toEqual([earlier, later]);
    expect(typed(lena, 302)).toEqual([]);
    expect(typed(lena, 301, '6')).toEqual([]);
    // the kept copy itself is not one of them
    expect(open(lena).offered?.value.profile.location).toBe('Mumbai');
  });

  it('go once the server holds them', () => {
    const later = withSummary('Analyst who ships dashboards.', lena);
    typeUnder(lena, later, '2000', 2000);
    expect(typed(later)).toEqual([]);
    expect([...store.items.keys()]).toEqual([]);
  });
});
