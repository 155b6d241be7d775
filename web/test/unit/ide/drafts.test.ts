import { describe, expect, it } from 'vitest';
import { DraftStore, draftOwner, languageDraftKey, meaningful, projectDraftKey } from '@/features/ide/drafts';
import { newSessionId } from '@/features/ide/runSession';
import { templateFor } from '@/features/ide/languages';

describe('drafts', () => {
  it('keys and owners', () => {
    expect(languageDraftKey(0, 71)).toBe('ovx-ide-0-71');
    expect(projectDraftKey(5, 'abc')).toBe('ovx-ide-5-p-abc');
    expect(draftOwner('ovx-ide-5-p-abc')).toBe(5);
    expect(draftOwner('ovx-ide-71')).toBeNull();
  });

  it("writes only the current user's keys or keys without owner; reading and removing are free", () => {
    let user = 5;
    const d = new DraftStore(() => localStorage, () => user);
    d.write('ovx-ide-5-71', 'mine');
    d.write('ovx-ide-6-71', 'theirs');
    d.write('ovx-ide-71', 'legacy');
    expect([localStorage.getItem('ovx-ide-5-71'), localStorage.getItem('ovx-ide-6-71'), localStorage.getItem('ovx-ide-71')]).toEqual(['mine', null, 'legacy']);
    localStorage.setItem('ovx-ide-6-71', 'old');
    expect(d.get('ovx-ide-6-71')).toBe('old');
    d.setBase('ovx-ide-5-p-x', '3:abc');
    d.write('ovx-ide-5-p-x', 'draft');
    d.park('ovx-ide-5-p-x', { code: 'draft', base: '3:abc' });
    expect(d.get('ovx-ide-5-p-x')).toBeNull();
    expect(d.base('ovx-ide-5-p-x')).toBeNull();
    expect(d.parked('ovx-ide-5-p-x')).toEqual({ code: 'draft', base: '3:abc' });
    localStorage.setItem('ovx-ide-5-p-y.pending', 'not json');
    expect(d.parked('ovx-ide-5-p-y')).toBeNull();
    user = 6;
    d.removeUser(5);
    expect(Object.keys(localStorage).filter((k) => k.startsWith('ovx-ide-5-'))).toEqual([]);
    expect(localStorage.getItem('ovx-ide-6-71')).toBe('old');
  });

  it('a draft equal to the template or blank is not meaningful', () => {
    expect(meaningful(templateFor(71), 71)).toBe(false);
    expect(meaningful('  \n', 71)).toBe(false);
    expect(meaningful(null, 71)).toBe(false);
    expect(meaningful('print(2)', 71)).toBe(true);
  });

  it('session ids', () => {
    expect(newSessionId(1700000000000, 0.123456789)).toBe(`process_1700000000000_${(0.123456789).toString(36).slice(2, 11)}`);
    expect(newSessionId()).toMatch(/^process_\d+_[0-9a-z]{1,9}$/);
  });
});
