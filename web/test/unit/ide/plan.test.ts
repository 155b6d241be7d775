// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { bothChanged, changedOnWebsite, deletedOnWebsite, planRow } from '@/features/ide/plan';
import type { ProjectRow } from '@/features/ide/projectStore';

const row = (over: Partial<ProjectRow> = {}): ProjectRow => ({
  local_id: 'L', user_id: 1, language_id: 71, project_name: 'n', code: 'c', stdin: '', keep_on_device: true, sync_enabled: true,
  server_id: 'L', synced_hash: 'h', claimed_from: null, code_cleared: false, local_rev: 1, sync_status: 'synced', pending_delete: false,
  last_error: null, retry_count: 0, next_retry_at: 0, created_at: 0, updated_at: 0, pushed_fingerprints: [], ...over,
});
const web = (hash: string) => ({ id: 'L', project_name: 'n', language_id: 71, hash });
const idle = { open: false, dirty: false };
const openDirty = { open: true, dirty: true };
const openClean = { open: true, dirty: false };

describe('planning one row', () => {
  it.each([
    ['pending deletion in conflict', row({ pending_delete: true, sync_status: 'conflict' }), web('x'), idle, { action: 'skip' }],
    ['pending deletion', row({ pending_delete: true, sync_status: 'pending' }), undefined, idle, { action: 'pushDelete', base: 'h' }],
    ['pending deletion, never uploaded', row({ pending_delete: true, synced_hash: null }), undefined, idle, { action: 'pushDelete', base: '' }],
    ['conflict', row({ sync_status: 'conflict' }), web('x'), idle, { action: 'skip' }],
    ['never uploaded', row({ synced_hash: null, sync_status: 'pending' }), web('x'), idle, { action: 'push', base: '' }],
    ['changed, website changed', row({ sync_status: 'pending' }), web('x'), idle, { action: 'conflict', resolution: 'fork' }],
    ['changed, website same', row({ sync_status: 'error' }), web('h'), idle, { action: 'push', base: 'h' }],
    ['changed, website gone', row({ sync_status: 'pending' }), undefined, idle, { action: 'deletedWhileChanged', resolution: 'relink' }],
    ['synced, website changed', row(), web('x'), idle, { action: 'pull' }],
    ['synced, website changed, open and dirty', row(), web('x'), openDirty, { action: 'skip' }],
    ['synced, same, kept on device', row(), web('h'), idle, { action: 'skip' }],
    ['synced, same, cleared', row({ keep_on_device: false, code_cleared: true }), web('h'), idle, { action: 'skip' }],
    ['synced, same, open', row({ keep_on_device: false }), web('h'), openClean, { action: 'skip' }],
    ['synced, same, sync only', row({ keep_on_device: false }), web('h'), idle, { action: 'clearSyncOnlyCode' }],
    ['synced, gone, kept', row(), undefined, idle, { action: 'unlinkDeleted', keepOnDevice: true }],
    ['synced, gone, sync only with code', row({ keep_on_device: false }), undefined, idle, { action: 'unlinkDeleted', keepOnDevice: true }],
    ['synced, gone, cleared', row({ keep_on_device: false, code_cleared: true }), undefined, idle, { action: 'unlinkDeleted', keepOnDevice: false }],
  ])('%s', (_name, r, m, editor, want) => expect(planRow(r, m, 'keep_both', editor)).toEqual(want));

  it.each([
    ['keep_both', 'fork', 'fork', 'relink', 'keepWebsite'],
    ['prefer_device', 'pushOver', 'pushOver', 'relink', 'forceDelete'],
    ['prefer_website', 'pull', 'ask', 'unlinkKeep', 'keepWebsite'],
    ['ask', 'ask', 'ask', 'ask', 'ask'],
  ] as const)('resolutions of %s', (policy, a, aOpenDirty, s, d) => {
    expect(bothChanged(policy, idle)).toBe(a);
    expect(bothChanged(policy, openDirty)).toBe(aOpenDirty);
    expect(deletedOnWebsite(policy)).toBe(s);
    expect(changedOnWebsite(policy)).toBe(d);
    expect(planRow(row({ sync_status: 'pending' }), web('x'), policy, idle)).toEqual({ action: 'conflict', resolution: a });
    expect(planRow(row({ sync_status: 'pending' }), undefined, policy, idle)).toEqual({ action: 'deletedWhileChanged', resolution: s });
  });
});
