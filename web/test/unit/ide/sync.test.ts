import axios from 'axios';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestBridge } from '../support/bridge';
import { mintToken, startFakeServer } from '../../fake-server/server.mjs';
import { userByRole } from '../../fake-server/fixtures.mjs';
import { createIdeDatabase } from '@/lib/db/files';
import { IdeProjectStore, type SaveInput } from '@/features/ide/projectStore';
import { IdeSync } from '@/features/ide/sync';
import { IdeSyncApi } from '@/features/ide/syncApi';
import { base64Utf8 } from '@/features/ide/text';
import { projectBadge } from '@/features/ide/badge';

// Real SQL and real HTTP: generous limits for loaded machines.
vi.setConfig({ testTimeout: 60_000 });

type Server = Awaited<ReturnType<typeof startFakeServer>>;
let server: Server;
const { password: _p, issued_certificates: _c, ...learner } = userByRole(3);
const uid = learner.user_id as number;

let token: string | null;
let online: boolean;
let notes: [string, string][];
let store: IdeProjectStore;
let sync: IdeSync;
let n = 0;

beforeAll(async () => {
  server = await startFakeServer();
});
afterAll(() => server.close());

function makeSync() {
  const client = axios.create();
  client.interceptors.request.use((c) => {
    if (token) c.headers.set('Authorization', `Bearer ${token}`);
    return c;
  });
  return new IdeSync({
    store,
    api: new IdeSyncApi(client, server.apiBase),
    token: () => token,
    isOnline: () => online,
    notify: (type, message) => void notes.push([type, message]),
    ideShowing: () => true,
  });
}

beforeEach(async () => {
  await installTestBridge({ get_all_projects: () => [] });
  server.ide.clear();
  server.log.length = 0;
  token = mintToken(learner);
  online = true;
  notes = [];
  store = new IdeProjectStore({ database: createIdeDatabase(undefined), uuid: () => `00000000-0000-4000-8000-${String(++n).padStart(12, '0')}` });
  sync = makeSync();
  restoreUpload();
});

const uploadKey = 'POST /api/v1/ide_dev/sync';
// The fake website's own upload, for wrapping in a test.
const defaultUpload = (req: any, body: any) => {
  const auth = String(req.headers.authorization ?? '');
  const claims = auth ? JSON.parse(Buffer.from(auth.slice(7).split('.')[1], 'base64url').toString()) : null;
  if (!claims || claims.user_id !== uid) return { status: 401, body: { message: 'Unauthorized' } };
  return { status: 200, body: { data: server.ide.upload(claims.user_id, body.items) } };
};
function restoreUpload() {
  server.route(uploadKey, defaultUpload);
}
const posts = () => server.log.filter((r: any) => r.method === 'POST' && r.path === '/api/v1/ide_dev/sync');

const project = (over: Partial<SaveInput> = {}): SaveInput => ({
  user_id: uid, language_id: 71, project_name: `p${++n}`, code: 'print(1)', stdin: '', keep_on_device: true, sync_enabled: true, ...over,
});

describe('uploads', () => {
  it('150 small projects go out as a batch of 100 and a batch of 50', async () => {
    for (let i = 0; i < 150; i++) await store.saveProject(project());
    const result = await sync.syncPending({ mode: 'manual' });
    expect(result).toMatchObject({ reason: 'done', synced: 150, failed: 0, conflicts: 0 });
    expect(posts().map((p: any) => p.body.items.length)).toEqual([100, 50]);
    expect(server.ide.projects(uid)).toHaveLength(150);
    expect(notes).toContainEqual(['success', 'Synced 150 projects with your account']);
    const rows = await store.listProjects(uid);
    expect(rows.every((r) => projectBadge(r).label === 'Synced')).toBe(true);
    notes = [];
    expect(await sync.syncPending({ mode: 'manual' })).toMatchObject({ reason: 'done', synced: 0 });
    expect(notes).toEqual([['success', 'Everything is up to date']]);
  });

  it('a confirmed upload clears the code of a project not kept on device, unless it is open', async () => {
    const a = await store.saveProject(project({ keep_on_device: false }));
    const b = await store.saveProject(project({ keep_on_device: false }));
    sync.setOpenProject(b.local_id, false);
    await sync.syncPending({ mode: 'background' });
    expect(await store.getProject(a.local_id)).toMatchObject({ code: '', code_cleared: true, sync_status: 'synced' });
    expect(await store.getProject(b.local_id)).toMatchObject({ code: 'print(1)', code_cleared: false });
    sync.setOpenProject(null, false);
    await sync.syncPending({ mode: 'background' });
    expect(await store.getProject(b.local_id)).toMatchObject({ code: '', code_cleared: true });
  });

  it('a slow answer splits a large batch in halves; a single item is never split', async () => {
    server.route(uploadKey, (req: any, body: any) => (body.items.length > 1 ? { status: 408, body: {} } : defaultUpload(req, body)));
    const big = 'x'.repeat(60_000);
    for (let i = 0; i < 3; i++) await store.saveProject(project({ code: big }));
    const result = await sync.syncPending({ mode: 'background' });
    expect(posts().map((p: any) => p.body.items.length)).toEqual([3, 2, 1, 1, 1]);
    expect(result).toMatchObject({ synced: 3, failed: 0 });

    server.log.length = 0;
    server.route(uploadKey, () => ({ status: 408, body: {} }));
    const one = await store.saveProject(project({ code: 'y'.repeat(200_000) }));
    expect(await sync.syncPending({ mode: 'background' })).toMatchObject({ failed: 1 });
    expect(posts().map((p: any) => p.body.items.length)).toEqual([1]);
    expect(await store.getProject(one.local_id)).toMatchObject({ sync_status: 'error', last_error: 'The connection was too slow.', retry_count: 1 });

    // a batch under the split size is marked failed as a whole
    server.log.length = 0;
    await store.deleteProject(uid, one.local_id, false);
    const small = [await store.saveProject(project()), await store.saveProject(project())];
    expect(await sync.syncPending({ mode: 'manual' })).toMatchObject({ failed: 2 });
    expect(posts().map((p: any) => p.body.items.length)).toEqual([2]);
    for (const r of small) expect((await store.getProject(r.local_id))!.sync_status).toBe('error');
  });

  it('rate limiting marks the batch and ends the run silently', async () => {
    server.route(uploadKey, () => ({ status: 429, body: {} }));
    const a = await store.saveProject(project());
    const result = await sync.syncPending({ mode: 'manual' });
    expect(result.reason).toBe('error');
    expect(await store.getProject(a.local_id)).toMatchObject({ sync_status: 'error', last_error: 'The website is busy right now.' });
    expect(notes.filter(([t]) => t === 'error')).toEqual([]);
  });

  it('a website validation error gives up with its mapped text', async () => {
    server.route(uploadKey, (_req: any, body: any) => ({
      status: 200,
      body: { data: body.items.map((i: any) => ({ id: i.id, status: 'invalid', error: 'Project limit reached (500)' })) },
    }));
    const a = await store.saveProject(project());
    expect(await sync.syncPending({ mode: 'manual' })).toMatchObject({ failed: 1 });
    const row = (await store.getProject(a.local_id))!;
    expect(row).toMatchObject({ retry_count: 5, sync_status: 'error' });
    expect(row.last_error).toBe('You have reached the limit of 500 projects in your account. Delete some on the website or here to sync new ones.');
    expect(projectBadge(row).label).toBe('Sync failed');
    expect(notes).toContainEqual(['error', '1 project could not be synced. See My Codes for details.']);
  });

  it('missing results and unconfirmed uploads', async () => {
    server.route(uploadKey, (_req: any, body: any) => ({ status: 200, body: { data: [{ id: body.items[0].id, status: 'created' }] } }));
    const a = await store.saveProject(project());
    const b = await store.saveProject(project());
    await sync.syncPending({ mode: 'background' });
    expect((await store.getProject(a.local_id))!.last_error).toBe("The website didn't confirm the upload.");
    expect((await store.getProject(b.local_id))!.last_error).toBe("The website didn't answer for this project.");
    server.route(uploadKey, () => ({ status: 200, body: { data: 'nope' } }));
    await sync.syncPending({ mode: 'manual' });
    expect((await store.getProject(a.local_id))!.last_error).toBe('Unexpected response from the server');
  });
});

describe('conflicts and deletions', () => {
  it('an upload whose answer was lost comes back as its own version and is not a conflict', async () => {
    server.route(uploadKey, (req: any, body: any) => {
      defaultUpload(req, body);
      return { status: 502, body: {} };
    });
    const a = await store.saveProject(project());
    expect(await sync.syncPending({ mode: 'background' })).toMatchObject({ failed: 1 });
    expect(await store.getProject(a.local_id)).toMatchObject({ sync_status: 'error', synced_hash: null });
    restoreUpload();
    const result = await sync.syncPending({ mode: 'manual' });
    expect(result).toMatchObject({ conflicts: 0, failed: 0 });
    expect(await store.getProject(a.local_id)).toMatchObject({ sync_status: 'synced', synced_hash: server.ide.get(uid, a.local_id).hash });
    expect(server.ide.projects(uid)).toHaveLength(1);
  });

  it('keep both: a project changed in both places ends as two projects', async () => {
    const a = await store.saveProject(project({ project_name: 'shared' }));
    await sync.syncPending({ mode: 'background' });
    server.ide.put(uid, { ...server.ide.get(uid, a.local_id), source_value: base64Utf8('website edit'), hash: undefined });
    await store.saveProject(project({ local_id: a.local_id, project_name: 'shared', code: 'device edit' }));
    notes = [];
    const result = await sync.syncPending({ mode: 'background' });
    expect(result.conflicts).toBe(1);
    const rows = await Promise.all((await store.listProjects(uid)).map((r) => store.getProject(r.local_id)));
    expect(rows.map((r) => [r!.project_name, r!.code, r!.sync_status]).sort()).toEqual([
      ['shared copy', 'device edit', 'synced'],
      ['shared', 'website edit', 'synced'],
    ]);
    expect(server.ide.projects(uid).map((p: any) => p.project_name).sort()).toEqual(['shared', 'shared copy']);
    expect(notes).toContainEqual(['warning', '1 project was changed in both places']);
  });

  it('policy "ask" leaves the conflict for the user; manual resolution keeps the device version', async () => {
    await store.setSettings(uid, { conflict_policy: 'ask' });
    const a = await store.saveProject(project({ project_name: 'asked' }));
    await sync.syncPending({ mode: 'background' });
    server.ide.put(uid, { ...server.ide.get(uid, a.local_id), source_value: base64Utf8('web'), hash: undefined });
    await store.saveProject(project({ local_id: a.local_id, project_name: 'asked', code: 'mine' }));
    await sync.syncPending({ mode: 'background' });
    const row = (await store.getProject(a.local_id))!;
    expect(projectBadge(row).label).toBe('Changed in both places');
    await sync.resolveConflictManually(a.local_id, 'prefer_device');
    expect(await store.getProject(a.local_id)).toMatchObject({ sync_status: 'synced', code: 'mine' });
    expect(server.ide.get(uid, a.local_id).source_value).toBe(base64Utf8('mine'));
  });

  it('a project deleted on the website while unchanged here stays on the device with an info line', async () => {
    const a = await store.saveProject(project({ project_name: 'gone' }));
    const b = await store.saveProject(project({ project_name: 'gone too', keep_on_device: false }));
    sync.setOpenProject(b.local_id, false);
    await sync.syncPending({ mode: 'background' });
    server.ide.remove(uid, a.local_id);
    server.ide.remove(uid, b.local_id);
    notes = [];
    await sync.syncPending({ mode: 'background' });
    expect(await store.getProject(a.local_id)).toMatchObject({ sync_enabled: false, sync_status: 'local', synced_hash: null });
    expect(notes).toContainEqual(['info', '"gone" was deleted on the website. It is kept on this device and no longer synced.']);
    expect(notes).toContainEqual(['info', '"gone too" was deleted on the website. It is kept on this device and no longer synced.']);
  });

  it('a deletion everywhere reaches the website and removes the row', async () => {
    const a = await store.saveProject(project());
    await sync.syncPending({ mode: 'background' });
    await store.deleteProject(uid, a.local_id, true);
    await sync.syncPending({ mode: 'background' });
    expect(await store.getProject(a.local_id)).toBeNull();
    expect(server.ide.projects(uid)).toEqual([]);
  });
});

describe('runs', () => {
  it('signed out, offline, authentication failure', async () => {
    const a = await store.saveProject(project());
    token = null;
    expect((await sync.syncPending({ mode: 'manual' })).reason).toBe('signed_out');
    token = mintToken(learner);
    online = false;
    expect((await sync.syncPending({ mode: 'manual' })).reason).toBe('duzivev');
    expect(notes).toEqual([
      ['info', 'Sign in to sync your projects.'],
      ['warning', "You're offline. Projects sync automatically when you're back online."],
    ]);
    online = true;
    notes = [];
    token = mintToken({ ...learner, user_id: 999_999 });
    // the fake server does not know this user: 401
    expect((await sync.syncPending({ mode: 'background' })).reason).toBe('nothing');
    await store.saveProject(project({ user_id: 999_999 }));
    expect((await sync.syncPending({ mode: 'background' })).reason).toBe('auth');
    expect((await sync.syncPending({ mode: 'background' })).reason).toBe('auth');
    expect(notes).toEqual([['warning', 'Sign in again to sync your projects.']]);
    expect((await store.getProject(a.local_id))!.sync_status).toBe('pending');
  });

  it('one run at a time: a second call is queued and runs afterwards; saves are debounced', async () => {
    await store.saveProject(project());
    const finished: string[] = [];
    const off = sync.onFinished((r) => finished.push(r.reason));
    const first = sync.syncPending({ mode: 'background' });
    expect(sync.isInProgress()).toBe(true);
    expect((await sync.syncPending({ mode: 'manual' })).reason).toBe('queued');
    expect((await first).reason).toBe('done');
    await vi.waitFor(() => expect(finished).toEqual(['done', 'done']));
    expect(sync.lastSyncedAt(uid)).not.toBeNull();
    vi.useFakeTimers();
    try {
      expect((await sync.syncPending({ mode: 'save' })).reason).toBe('queued');
      await sync.syncPending({ mode: 'save' });
      const before = finished.length;
      await vi.advanceTimersByTimeAsync(1400);
      expect(finished.length).toBe(before);
      await vi.advanceTimersByTimeAsync(200);
    } finally {
      vi.useRealTimers();
    }
    await vi.waitFor(() => expect(finished.length).toBe(3));
    off();
  });
});
