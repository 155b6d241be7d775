import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { mintToken } from '../../fake-server/server.mjs';
import { installTestBridge } from '../support/bridge';
import { claimsOf, type FakeServer, useFakeApi } from '../support/fakeServer';

let server: FakeServer;
let sync: typeof import('@/lib/cache/requestSync');
let queueModule: typeof import('@/lib/cache/requestQueue');
let tokens: typeof import('@/lib/session/tokenStore');
let connectivityModule: typeof import('@/lib/cache/connectivity');
let sql: typeof import('@/lib/db/sql');

// the real default client: cache layer and authorisation fixer, against the fake server as API base
useFakeApi((s) => (server = s), { interceptors: true });

beforeAll(async () => {
  sync = await import('@/lib/cache/requestSync');
  queueModule = await import('@/lib/cache/requestQueue');
  tokens = await import('@/lib/session/tokenStore');
  connectivityModule = await import('@/lib/cache/connectivity');
  sql = await import('@/lib/db/sql');
});

let notices: [string, string][];
let queue: import('@/lib/cache/requestQueue').RequestQueue;
let signedIn: number;
const learner = claimsOf(3); // user 301
const token = (claims: Record<string, unknown> = learner) => mintToken(claims as typeof learner);

beforeEach(async () => {
  await installTestBridge();
  localStorage.clear();
  server.log.length = 0;
  server.setDown(false);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  notices = [];
  queue = new queueModule.RequestQueue();
  signedIn = 301;
  tokens.setAuthToken(token(), new Date(Date.now() + 3_600_000));
  server.route('PATCH /api/v1/school/status/:id', () => ({ status: 200, body: { message: 'ok' } }));
  server.route('DELETE /api/v1/school/:id', () => ({ status: 200, body: { message: 'deleted' } }));
});

const replayer = (options: Partial<import('@/lib/cache/requestSync').RequestSyncOptions> = {}) =>
  new sync.RequestSync({ queue, notify: (t, m) => notices.push([t, m]), userId: () => signedIn, ...options });
const rows = async () =>
  (await (await sql.Database.load('sqlite:duzivev_requests.db')).select<any>('SELECT user_id, url, method, status, retry_count, last_error FROM request_queue ORDER BY id'));
// queue times of today: a replay deletes synced records older than a week
const t0 = Date.now();
const write = (over: Record<string, unknown> = {}) => ({
  user_id: 301,
  url: `${server.apiBase}/school/status/21`,
  method: 'PATCH',
  headers: { 'Content-Type': 'application/json', 'X-Duzivev-Sync': 'true', Accept: 'application/json' },
  body: { active: 0 },
  ...over,
});

describe('offline request sync', () => {
  it("sends the user's pending writes once each, oldest first, with their headers and body and the current token", async () => {
    await queue.enqueue(write({ url: `${server.apiBase}/school/21`, method: 'DELETE', body: undefined, timestamp: t0 + 20 }));
    await queue.enqueue(write({ timestamp: t0 + 10 }));
    await queue.enqueue(write({ user_id: 302, url: `${server.apiBase}/school/status/99`, timestamp: t0 + 5 }));
    const now = token({ ...learner, iat: 99 });
    tokens.setAuthToken(now, new Date(Date.now() + 3_600_000));

    const result = await replayer().replay();

    expect(result).toMatchObject({ synced: 2, failed: 0 });
    const sent = server.log.filter((r) => r.path.startsWith('/api/v1/school/'));
    expect(sent.map((r) => `${r.method} ${r.path}`)).toEqual(['PATCH /api/v1/school/status/21', 'DELETE /api/v1/school/21']);
    expect(sent[0].body).toEqual({ active: 0 });
    expect(sent[0].headers).toMatchObject({ authorization: `Bearer ${now}`, accept: 'application/json' });
    expect(sent[0].headers['x-duzivev-sync']).toBeUndefined();
    expect(sent[1].headers.authorization).toBe(`Bearer ${now}`);
    expect((await rows()).map((r) => [r.user_id, r.status])).toEqual([[301, 'synced'], [301, 'synced'], [302, 'pending']]);
    expect(notices).toEqual([['info', 'Syncing 2 offline requests...'], ['success', 'Successfully synced 2 requests']]);

    // nothing pending any more: nothing sent, nothing said
    server.log.length = 0;
    notices.length = 0;
    await replayer().replay();
    expect(server.log.filter((r) => r.path.startsWith('/api/v1/school/'))).toEqual([]);
    expect(notices).toEqual([]);
  });

  it('marks each request as a sync request with its queue time and a 30 s limit', async () => {
    const seen: any[] = [];
    const client = { request: async (config: any) => (seen.push(config), { status: 200 }) } as any;
    await queue.enqueue(write({ timestamp: 1234 }));
    await replayer({ client }).replay();
    expect(seen).toEqual([
      {
        method: 'PATCH',
        url: `${server.apiBase}/school/status/21`,
        headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
        data: { active: 0 },
        timeout: 30_000,
        __duzivevSync__: true,
        __originalTimestamp__: 1234,
      },
    ]);
  });

  it.each([
    // server answer, then the record after one replay, and the notice
    { answer: 500, after: ['pending', 1, 'HTTP 500: Internal Server Error'], notice: ['error', 'Failed to sync requests'] },
    { answer: 401, after: ['pending', 1, 'HTTP 401: Unauthorized'], notice: ['error', 'Failed to sync requests'] },
    // a refusal the server would give again is final at once
    { answer: 422, after: ['failed', 1, 'HTTP 422: Unprocessable Entity'], notice: ['error', 'Failed to sync requests'] },
    { answer: 404, after: ['failed', 1, 'HTTP 404: Not Found'], notice: ['error', 'Failed to sync requests'] },
  ])('an answer $answer is counted as a failure', async ({ answer, after, notice }) => {
    server.route('PATCH /api/v1/school/status/:id', () => ({ status: answer, body: { message: 'no' } }));
    await queue.enqueue(write());
    const result = await replayer().replay();
    expect(result).toMatchObject({ synced: 0, failed: 1 });
    const [row] = await rows();
    expect([row.status, row.retry_count, row.last_error]).toEqual(after);
    expect(notices.at(-1)).toEqual(notice);
  });

  it('a failing write is tried three times in all, then is failed and left alone', async () => {
    server.route('PATCH /api/v1/school/status/:id', () => ({ status: 503, body: {} }));
    await queue.enqueue(write({ timestamp: t0 + 1 }));
    await queue.enqueue(write({ url: `${server.apiBase}/school/21`, method: 'DELETE', body: undefined, timestamp: t0 + 2 }));
    const first = await replayer().replay();
    expect(first).toMatchObject({ synced: 1, failed: 1 });
    expect(notices.at(-1)).toEqual(['warning', 'Synced 1 requests, 1 failed']);
    await replayer().replay();
    await replayer().replay();
    await replayer().replay();
    expect(server.requests('PATCH', '/api/v1/school/status/21')).toHaveLength(3);
    expect(server.requests('DELETE', '/api/v1/school/21')).toHaveLength(1);
    expect((await rows()).map((r) => [r.status, r.retry_count])).toEqual([['failed', 3], ['synced', 0]]);
  });

  it('a network failure is counted with its message and the record stays pending', async () => {
    server.setDown(true);
    await queue.enqueue(write());
    await replayer().replay();
    const [row] = await rows();
    expect([row.status, row.retry_count]).toEqual(['pending', 1]);
    expect(row.last_error).toBeTruthy();
  });

  it('runs one replay at a time', async () => {
    let release!: () => void;
    server.route('PATCH /api/v1/school/status/:id', () => new Promise((r) => (release = () => r({ status: 200, body: {} }))));
    await queue.enqueue(write());
    const r = replayer();
    const first = r.replay();
    await vi.waitFor(() => expect(server.requests('PATCH', '/api/v1/school/status/21')).toHaveLength(1));
    expect(await r.replay()).toMatchObject({ message: 'Sync already in progress', synced: 0 });
    release();
    expect(await first).toMatchObject({ synced: 1 });
    expect(server.requests('PATCH', '/api/v1/school/status/21')).toHaveLength(1);
  });

  it("never sends another user's records, also when the sign-in changes during a replay", async () => {
    let release!: () => void;
    server.route('PATCH /api/v1/school/status/:id', () => new Promise((r) => (release = () => r({ status: 200, body: {} }))));
    await queue.enqueue(write({ timestamp: t0 + 1 }));
    await queue.enqueue(write({ url: `${server.apiBase}/school/21`, method: 'DELETE', body: undefined, timestamp: t0 + 2 }));
    const running = replayer().replay();
    await vi.waitFor(() => expect(server.requests('PATCH', '/api/v1/school/status/21')).toHaveLength(1));
    signedIn = 302;
    release();
    expect(await running).toMatchObject({ synced: 1, message: 'The signed-in user changed' });
    expect(server.requests('DELETE', '/api/v1/school/21')).toHaveLength(0);
    expect((await rows()).map((r) => r.status)).toEqual(['synced', 'pending']);

    signedIn = 0;
    expect(await replayer().replay()).toMatchObject({ synced: 0, message: 'Nobody is signed in' });
  });

  it('deletes synced records older than 7 days after a replay and keeps newer ones', async () => {
    const now = 1_000_000_000_000;
    const db = await queue.database.open();
    for (const [ts, status] of [[now - 604_800_001, 'synced'], [now - 1000, 'synced'], [now - 604_800_001, 'failed']] as const) {
      await db.execute("INSERT INTO request_queue (user_id, url, method, headers, timestamp, status) VALUES (301, '/x', 'POST', '{}', $1, $2)", [ts, status]);
    }
    await queue.enqueue(write({ timestamp: now - 10 }));
    await replayer({ now: () => now }).replay();
    expect((await rows()).map((r) => r.status)).toEqual(['synced', 'failed', 'synced']);
  });

  it('does not send a queued course quiz submission again: the learner was told to retake it', async () => {
    await queue.enqueue(write({ url: `${server.apiBase}/student/coursesv2/quiz`, method: 'POST', body: { node_id: 1, answers: [] } }));
    expect(await replayer().replay()).toMatchObject({ synced: 0, failed: 0 });
    expect(server.requests('POST', '/api/v1/student/coursesv2/quiz')).toEqual([]);
    const [row] = await rows();
    expect([row.status, row.last_error]).toEqual(['failed', sync.notReplayedText]);
    expect(notices).toEqual([]);
  });

  it('sends records kept in local storage while the file could not be opened', async () => {
    localStorage.setItem(
      'duzivev_queue_301',
      JSON.stringify([{ id: 1, user_id: 301, url: `${server.apiBase}/school/21`, method: 'DELETE', headers: {}, timestamp: t0 + 3, status: 'pending', retry_count: 0 }]),
    );
    await queue.enqueue(write({ timestamp: t0 + 2 }));
    await replayer().replay();
    expect(server.log.filter((r) => r.path.startsWith('/api/v1/school/')).map((r) => r.method)).toEqual(['PATCH', 'DELETE']);
    expect(JSON.parse(localStorage.getItem('duzivev_queue_301')!)[0].status).toBe('synced');
  });

  it('the monitor starts the replay when it reports online again, and the pages hear of it after their refresh', async () => {
    await queue.enqueue(write());
    const monitor = new connectivityModule.ConnectivityMonitor();
    const order: string[] = [];
    const off = sync.onReplayed(() => order.push('listeners'));
    const r = replayer();
    monitor.setRequestSync(() => sync.replayQueuedWrites(async (stale) => void order.push(`refresh ${stale.join(' ')}`), [server.apiBase], r));
    monitor.report(false);
    monitor.report(true);
    await vi.waitFor(() => expect(order).toEqual([`refresh ${server.apiBase}/school`, 'listeners']));
    expect(server.requests('PATCH', '/api/v1/school/status/21')).toHaveLength(1);
    off();
    monitor.dispose();
  });

  it('a write is marked in flight in the file before it goes out', async () => {
    let release!: () => void;
    let seen: string | undefined;
    server.route('PATCH /api/v1/school/status/:id', async () => {
      seen = (await rows())[0].status;
      return new Promise((r) => (release = () => r({ status: 200, body: {} })));
    });
    await queue.enqueue(write());
    const running = replayer().replay();
    await vi.waitFor(() => expect(release).toBeTypeOf('function'));
    expect(seen).toBe('sending');
    release();
    await running;
    expect((await rows())[0].status).toBe('synced');
  });

  it('a send the closing window aborts stays in flight, with no attempt spent and nothing claimed', async () => {
    const client = { request: async () => Promise.reject(Object.assign(new Error('Request aborted'), { code: 'ECONNABORTED' })) } as any;
    await queue.enqueue(write());
    expect(await replayer({ client, leaving: () => true }).replay()).toMatchObject({ synced: 0, failed: 0 });
    expect((await rows())[0]).toMatchObject({ status: 'sending', retry_count: 0 });
    expect(notices).toEqual([['info', 'Syncing 1 offline requests...']]);
  });

  describe('a write found in flight at the start of a replay', () => {
    beforeEach(() => {
      server.route('PUT /api/v1/school/:id', () => ({ status: 200, body: { message: 'ok' } }));
      server.route('POST /api/v1/school', () => ({ status: 200, body: { message: 'created' } }));
    });
    // a reload cut the earlier send off: it may or may not have reached the server
    const cutOff = async (method: string, where: 'file' | 'storage') => {
      const record = write({ method, url: `${server.apiBase}/school${method === 'POST' ? '' : method === 'PATCH' ? '/status/21' : '/21'}`, timestamp: t0 });
      if (where === 'storage') {
        localStorage.setItem('duzivev_queue_301', JSON.stringify([{ id: 1, ...record, headers: {}, status: 'sending', retry_count: 0 }]));
      } else {
        await queue.enqueue(record);
        await queue.markSending((await queue.pending(301))[0]);
      }
      return record.url.slice(server.origin.length);
    };
    const sends = (method: string, path: string) => server.requests(method, path).length;

    it.each([
      ['PUT', 'file'],
      ['PATCH', 'file'],
      ['DELETE', 'file'],
      ['PATCH', 'storage'],
    ] as const)('a %s (%s) is sent again: sending it twice does no harm', async (method, where) => {
      const path = await cutOff(method, where);
      const result = await replayer().replay();
      expect(result).toMatchObject({ synced: 1, failed: 0, uncertain: [] });
      expect(sends(method, path)).toBe(1);
      expect(notices).toEqual([['info', 'Syncing 1 offline requests...'], ['success', 'Successfully synced 1 requests']]);
    });

    it.each(['file', 'storage'] as const)('a POST (%s) is not sent again and waits for the user, with nothing claimed', async (where) => {
      const path = await cutOff('POST', where);
      const heard: [number, string[]][] = [];
      const r = replayer();
      const off = r.onUncertain((user, records) => heard.push([user, records.map((x) => x.method)]));
      const result = await r.replay();
      expect(result).toMatchObject({ synced: 0, failed: 0 });
      expect(result.uncertain.map((x) => [x.method, x.status])).toEqual([['POST', 'sending']]);
      expect(heard).toEqual([[301, ['POST']]]);
      expect(sends('POST', path)).toBe(0);
      expect(notices).toEqual([]);
      // asked again at the next replay, still not sent
      await r.replay();
      expect(heard).toHaveLength(2);
      expect(sends('POST', path)).toBe(0);
      off();
    });

    it('the user sends it again: it goes out once more; or drops it: it never does', async () => {
      const path = await cutOff('POST', 'file');
      await queue.enqueue(write({ method: 'POST', url: `${server.apiBase}/school`, body: { name: 'West' }, timestamp: t0 + 1 }));
      await queue.markSending((await queue.pending(301))[1]);
      const r = replayer();
      const heard: number[] = [];
      r.onUncertain((user, records) => heard.push(records.length));
      const [first, second] = (await r.replay()).uncertain;
      expect(heard).toEqual([2]);

      await r.settle(first, 'send');
      await r.settle(second, 'drop');
      expect(heard).toEqual([2, 1, 0]);
      expect(await r.replay()).toMatchObject({ synced: 1, uncertain: [] });
      expect(server.requests('POST', path).map((x) => x.body)).toEqual([{ active: 0 }]);
      expect((await rows()).map((x) => [x.status, x.retry_count, x.last_error])).toEqual([
        ['synced', 0, null],
        ['failed', 0, sync.droppedText],
      ]);
    });
  });

  describe('the sign-in', () => {
    it('an expired one sends nothing and says nothing; the next sign-in sends the write', async () => {
      await queue.enqueue(write());
      tokens.setAuthToken(token(), new Date(Date.now() - 1000));
      const byToken = () => replayer({ userId: undefined });
      expect(await byToken().replay()).toMatchObject({ synced: 0, failed: 0, message: 'Nobody is signed in' });
      expect(server.log.filter((r) => r.path.startsWith('/api/v1/school/'))).toEqual([]);
      expect(notices).toEqual([]);
      expect(localStorage.getItem('token')).toBe(token());

      const renewed = token({ ...learner, iat: 7 });
      tokens.setAuthToken(renewed, new Date(Date.now() + 3_600_000));
      expect(await byToken().replay()).toMatchObject({ synced: 1 });
      expect(server.requests('PATCH', '/api/v1/school/status/21').map((r) => r.headers.authorization)).toEqual([`Bearer ${renewed}`]);
      expect(notices.at(-1)).toEqual(['success', 'Successfully synced 1 requests']);
      expect((await rows())[0]).toMatchObject({ status: 'synced', retry_count: 0 });
    });

    it('one that ends before the first send claims no sync and spends no attempt', async () => {
      await queue.enqueue(write());
      const users = [301, 0];
      const result = await replayer({ userId: () => users.shift() ?? 0 }).replay();
      expect(result).toMatchObject({ synced: 0, failed: 0, message: 'The signed-in user changed' });
      expect(notices).toEqual([['info', 'Syncing 1 offline requests...']]);
      expect((await rows())[0]).toMatchObject({ status: 'pending', retry_count: 0 });
    });

    it('a refused one (401) stops the replay: the other writes wait for the next sign-in', async () => {
      server.route('PATCH /api/v1/school/status/:id', () => ({ status: 401, body: { message: 'Unauthorized' } }));
      await queue.enqueue(write({ timestamp: t0 + 1 }));
      await queue.enqueue(write({ url: `${server.apiBase}/school/21`, method: 'DELETE', body: undefined, timestamp: t0 + 2 }));
      expect(await replayer().replay()).toMatchObject({ synced: 0, failed: 1, message: 'The sign-in was refused' });
      expect(server.requests('DELETE', '/api/v1/school/21')).toHaveLength(0);
      expect((await rows()).map((r) => [r.status, r.retry_count])).toEqual([['pending', 1], ['pending', 0]]);
      expect(notices.at(-1)).toEqual(['error', 'Failed to sync requests']);
    });
  });

  it.each([
    ['https://x.test/api/v1/school/status/21?a=1', 'https://x.test/api/v1/school'],
    ['https://x.test/sapi/v1/company/5', 'https://x.test/sapi/v1/company'],
    ['https://x.test/api/v1', null],
    ['https://elsewhere.test/api/v1/school/2', null],
  ])('reads %s again from the server under %s', (url, expected) => {
    expect(sync.staleAfterReplay(url, ['https://x.test/api/v1', 'https://x.test/sapi/v1'])).toBe(expected);
  });
});
