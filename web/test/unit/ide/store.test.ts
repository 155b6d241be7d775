import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestBridge, type TestBridge } from '../support/bridge';
import { createIdeDatabase } from '@/lib/db/files';
import { IdeProjectStore, givenUp, type SaveInput } from '@/features/ide/projectStore';
import { importLegacySaves } from '@/features/ide/legacyImport';
import { projectBadge } from '@/features/ide/badge';
import { copyName, contentFingerprint, hasEntityLikeText, sizeText, uploadFingerprint, validateProject } from '@/features/ide/text';
import { ideLanguages } from '@/features/ide/languages';

// Real SQL and real HTTP: generous limits for loaded machines.
vi.setConfig({ testTimeout: 60_000 });

let bridge: TestBridge;
let clock: number;
let n: number;
const now = () => clock;
const uuid = () => `00000000-0000-4000-8000-${String(++n).padStart(12, '0')}`;
const newStore = () => new IdeProjectStore({ database: createIdeDatabase((db) => importLegacySaves(db, { now, uuid }), now), now, uuid });

beforeEach(async () => {
  bridge = await installTestBridge({ get_all_projects: () => [] });
  clock = 1_700_000_000_000;
  n = 0;
});

const save = (over: Partial<SaveInput> = {}): SaveInput => ({
  user_id: 7, language_id: 71, project_name: 'hello', code: 'print(1)', stdin: '', keep_on_device: true, sync_enabled: false, ...over,
});

describe('project texts', () => {
  it.each([
    [{ name: '  ', code: '', stdin: '' }, 'Enter a project name'],
    [{ name: 'x'.repeat(120), code: '', stdin: '' }, null],
    [{ name: '😀'.repeat(120), code: '', stdin: '' }, null],
    [{ name: 'x'.repeat(121), code: '', stdin: '' }, 'Project name must be at most 120 characters'],
    [{ name: 'a', code: 'x'.repeat(1_048_576), stdin: '' }, null],
    [{ name: 'a', code: 'é'.repeat(524_289), stdin: '' }, 'Code must be at most 1 MB'],
    [{ name: 'a', code: '', stdin: 'x'.repeat(65_536) }, 'Input must be at most 64 KB'],
  ])('validation %#', (input, want) => expect(validateProject(input)).toBe(want));

  it('sizes, copy names, fingerprints, entity-like text', async () => {
    expect([sizeText(1_048_576), sizeText(65_535), sizeText(3 * 1_048_576)]).toEqual(['1 MB', '64 KB', '3 MB']);
    expect(copyName('abc')).toBe('abc copy');
    expect(copyName(`${'a'.repeat(114)} ${'b'.repeat(5)}`)).toBe(`${'a'.repeat(114)} copy`);
    expect([...copyName('😀'.repeat(120))].length).toBe(120);
    expect(contentFingerprint('', '')).toBe(`1:${((5381 * 33) >>> 0).toString(16)}`);
    expect(await uploadFingerprint({ code: 'a', stdin: 'b', language_id: 71, project_name: 'n' })).toMatch(/^[0-9a-f]{64}$/);
    expect(hasEntityLikeText('a && b')).toBe(false);
    expect(hasEntityLikeText('x = "&amp;"')).toBe(true);
    expect(hasEntityLikeText('&copy 2024')).toBe(true);
    expect(hasEntityLikeText('no ampersand')).toBe(false);
  });
});

describe('saving and the user writes', () => {
  it('refuses signed-out saves, saves with no place and invalid content', async () => {
    const store = newStore();
    await expect(store.saveProject(save({ user_id: null }))).rejects.toThrow('Sign in to save projects');
    await expect(store.saveProject(save({ keep_on_device: false, sync_enabled: false }))).rejects.toThrow(
      'Choose to save on this device, sync with your account, or both',
    );
    await expect(store.saveProject(save({ project_name: ' ' }))).rejects.toThrow('Enter a project name');
  });

  it('inserts, then updates the same row with a raised revision and an event', async () => {
    const store = newStore();
    const seen: string[][] = [];
    const off = store.subscribe((ids) => seen.push(ids));
    const first = await store.saveProject(save({ project_name: '  trimmed  ', sync_enabled: true }));
    expect(first).toMatchObject({ project_name: 'trimmed', sync_status: 'pending', server_id: first.local_id, local_rev: 1, user_id: 7 });
    clock += 5;
    const again = await store.saveProject(save({ local_id: first.local_id, code: 'print(2)', sync_enabled: false }));
    expect(again).toMatchObject({ local_id: first.local_id, code: 'print(2)', sync_status: 'local', local_rev: 2, updated_at: clock });
    off();
    await store.rename(7, first.local_id, 'other');
    expect(seen).toEqual([[first.local_id], [first.local_id]]);
  });

  it('the 501st account project is refused; device-only saves still succeed', async () => {
    const store = newStore();
    for (let i = 0; i < 500; i++) await store.saveProject(save({ project_name: `p${i}`, sync_enabled: true }));
    await expect(store.saveProject(save({ project_name: 'one more', sync_enabled: true }))).rejects.toThrow(
      'Your account can hold 500 projects and is full. Untick "Sync with my account" to save this one on this device only, or delete some projects first.',
    );
    const local = await store.saveProject(save({ project_name: 'one more' }));
    await expect(store.setSyncEnabled(7, local.local_id, true)).rejects.toThrow('is full');
    // an account project already counted can still be saved
    const [row] = await store.listProjects(7);
    await expect(store.saveProject(save({ local_id: row.local_id, project_name: row.project_name, sync_enabled: true }))).resolves.toBeTruthy();
  });

  it('saving over an older save makes the user a copy; lists show both and hide cleared code', async () => {
    const store = newStore();
    bridge.commands.get_all_projects = () => [{ name: 'old', languageId: 71, code: 'x', createdAt: '2020-01-01T00:00:00Z' }];
    const [legacy] = await store.listProjects(7);
    expect(legacy).toMatchObject({ user_id: null, project_name: 'old', created_at: Date.parse('2020-01-01T00:00:00Z') });
    expect(projectBadge(legacy).label).toBe('Older save');
    const mine = await store.saveProject(save({ local_id: legacy.local_id }));
    expect(mine.local_id).not.toBe(legacy.local_id);
    expect(mine.claimed_from).toBe(legacy.local_id);
    expect([...(await store.claimedLegacyIds(7))]).toEqual([legacy.local_id]);
    const rows = await store.listProjects(7);
    expect(rows.map((r) => r.project_name).sort()).toEqual(['hello', 'old']);
    expect(rows[0]).not.toHaveProperty('code');
    await expect(store.claimLegacy(7, mine.local_id, { keep_on_device: true, sync_enabled: false })).rejects.toThrow('Project not found');
  });

  it('deleting: everywhere keeps a pending deletion for a website project, removes a device project', async () => {
    const store = newStore();
    const synced = await store.saveProject(save({ sync_enabled: true }));
    const local = await store.saveProject(save({ project_name: 'b' }));
    await expect(store.deleteProject(8, synced.local_id, true)).rejects.toThrow('Project not found');
    await store.deleteProject(7, synced.local_id, true);
    await store.deleteProject(7, local.local_id, true);
    expect(await store.getProject(local.local_id)).toBeNull();
    expect(await store.getProject(synced.local_id)).toMatchObject({ pending_delete: true, sync_status: 'pending' });
    expect(await store.listProjects(7)).toEqual([]);
    expect(await store.countPending(7)).toBe(1);
  });
});

describe('sync bookkeeping', () => {
  it('a write planned for an older revision is skipped', async () => {
    const store = newStore();
    const row = await store.saveProject(save({ sync_enabled: true }));
    await store.saveProject(save({ local_id: row.local_id, code: 'edited meanwhile', sync_enabled: true }));
    await store.markSynced(row.local_id, row.local_rev, 'h1', true, row.local_id);
    await store.applyPull(row.local_id, row.local_rev, { project_name: 'web', code: 'web', language_id: 71, hash: 'h2' });
    await store.markConflict(row.local_id, row.local_rev);
    await store.removeRow(row.local_id, row.local_rev);
    const now = await store.getProject(row.local_id);
    // the hash is taken whatever the revision; the status and the code stay the editor's
    expect(now).toMatchObject({ code: 'edited meanwhile', sync_status: 'pending', synced_hash: 'h1', code_cleared: false });
  });

  it('failure backoff: transient for ever, permanent gives up at the fifth', async () => {
    const store = newStore();
    const row = await store.saveProject(save({ sync_enabled: true }));
    const delays: number[] = [];
    for (let i = 0; i < 7; i++) {
      await store.markFailed(row.local_id, row.local_rev, 'net', { transient: true });
      delays.push(((await store.getProject(row.local_id))!.next_retry_at - clock) / 60_000);
    }
    expect(delays).toEqual([1, 2, 4, 8, 16, 16, 16]);
    const other = await store.saveProject(save({ project_name: 'p', sync_enabled: true }));
    const permanent: number[] = [];
    for (let i = 0; i < 5; i++) {
      await store.markFailed(other.local_id, other.local_rev, 'x'.repeat(600), { transient: false });
      const r = (await store.getProject(other.local_id))!;
      permanent.push(r.next_retry_at === givenUp ? -1 : (r.next_retry_at - clock) / 60_000);
    }
    expect(permanent).toEqual([1, 2, 4, 8, -1]);
    const failed = (await store.getProject(other.local_id))!;
    expect(failed.last_error).toHaveLength(500);
    expect(projectBadge(failed)).toMatchObject({ label: 'Sync failed', tone: 'red' });
    expect(projectBadge(failed).title.endsWith('. Use "Sync now" in My Codes to try again.')).toBe(true);
    expect(await store.getSyncRows(7)).toHaveLength(0);
    clock += 17 * 60_000;
    expect(await store.getSyncRows(7)).toHaveLength(1);
    expect(await store.countPending(7)).toBe(1);
    expect(await store.getSyncRows(7, { manual: true })).toHaveLength(2);
    await store.markFailed(row.local_id, row.local_rev, 'net', { transient: true });
    await store.resetRetryDelays(7);
    expect((await store.getProject(row.local_id))!.next_retry_at).toBe(0);
  });

  it('fingerprints keep the last ten; fork keeps both versions', async () => {
    const store = newStore();
    const row = await store.saveProject(save({ sync_enabled: true }));
    for (let i = 0; i < 12; i++) await store.notePushed(row.local_id, `f${i}`);
    await store.notePushed(row.local_id, 'f5');
    expect((await store.getProject(row.local_id))!.pushed_fingerprints).toEqual(['f2', 'f3', 'f4', 'f6', 'f7', 'f8', 'f9', 'f10', 'f11', 'f5']);
    const fresh = (await store.getProject(row.local_id))!;
    const web = { id: row.local_id, project_name: 'hello', language_id: 71, hash: 'web', stdin_value: '', created_at: '2026-01-02T00:00:00Z' };
    expect(await store.forkKeepBoth(fresh, web, 'web code')).toBe(true);
    const rows = await store.listProjects(7);
    expect(rows.map((r) => [r.project_name, r.sync_status, r.synced_hash]).sort((a, b) => String(a[0]).localeCompare(String(b[0])))).toEqual([
      ['hello', 'synced', 'web'],
      ['hello copy', 'pending', null],
    ]);
    expect(await store.forkKeepBoth(fresh, web, 'again')).toBe(false);
  });
});

describe('badges', () => {
  const base = { user_id: 1, sync_enabled: true, sync_status: 'pending', pending_delete: false, retry_count: 0, last_error: null } as any;
  it.each([
    [{ user_id: null }, 'Older save', 'gray'],
    [{ pending_delete: true, sync_status: 'conflict' }, 'Deleted here, changed on website', 'amber'],
    [{ sync_enabled: false }, 'Device only', 'gray'],
    [{ sync_status: 'synced' }, 'Synced', 'green'],
    [{ sync_status: 'conflict' }, 'Changed in both places', 'amber'],
    [{ sync_status: 'error', retry_count: 4, last_error: 'Busy!' }, 'Sync error', 'red'],
    [{}, 'Waiting to sync', 'blue'],
  ])('%o', (over, label, tone) => expect(projectBadge({ ...base, ...over })).toMatchObject({ label, tone }));
  it('error title', () => {
    expect(projectBadge({ ...base, sync_status: 'error', last_error: 'Busy' }).title).toBe('Busy. It will be tried again automatically.');
  });
});

describe('import of older saves', () => {
  it('imports native projects and meaningful drafts once, without duplicates', async () => {
    const python = ideLanguages.find((l) => l.id === 71)!;
    localStorage.setItem('ovx-ide-71', python.template);
    localStorage.setItem('ovx-ide-1', 'int main(){}');
    localStorage.setItem('ovx-ide-63', '   ');
    bridge.commands.get_all_projects = () => [
      { name: 'a', languageId: 71, code: 'x' },
      { name: 'a', languageId: 71, code: 'x' },
      { name: ' ', languageId: 71, code: 'y' },
      { name: 'b', languageId: '71', code: 'y' },
      { name: 'c', languageId: 2, updatedAt: 'not a date' },
    ];
    const store = newStore();
    const rows = await store.listProjects(3);
    expect(rows.map((r) => [r.project_name, r.language_id]).sort()).toEqual([
      ['Draft (C)', 1],
      ['a', 71],
      ['c', 2],
    ]);
    expect(rows.every((r) => r.user_id === null && r.keep_on_device && !r.sync_enabled && r.sync_status === 'local')).toBe(true);
    expect(rows.find((r) => r.project_name === 'c')!.updated_at).toBe(clock);
    // a second page load does not import again
    const second = newStore();
    expect(await second.listProjects(3)).toHaveLength(3);
    expect(bridge.callsOf('get_all_projects')).toHaveLength(1);
  });

  it('a rejected import writes no marker and is tried at the next open', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    bridge.commands.get_all_projects = () => {
      throw 'store.json: Permission denied (os error 13)';
    };
    const store = newStore();
    expect(await store.listProjects(3)).toEqual([]);
    const db = await (await import('@/lib/db/sql')).Database.load('sqlite:duzivev_ide.db');
    expect(await db.select("SELECT * FROM ide_meta WHERE key = 'legacy_import_v1'")).toEqual([]);
    bridge.commands.get_all_projects = () => [{ name: 'late', languageId: 4, code: 'class Main {}' }];
    expect((await newStore().listProjects(3)).map((r) => r.project_name)).toEqual(['late']);
    expect(await db.select("SELECT value FROM ide_meta WHERE key = 'legacy_import_v1'")).toEqual([{ value: String(clock) }]);
    warn.mockRestore();
  });
});
