import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestBridge, type TestBridge } from '../support/bridge';
import { QueueFull, RequestQueue, maxPendingPerUser, queueHeaders } from '@/lib/cache/requestQueue';
import { Database } from '@/lib/db/sql';

let bridge: TestBridge;
beforeEach(async () => {
  bridge = await installTestBridge();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

describe('requestQueue', () => {
  it('drops credentials and sync headers, in any letter case, and empty values', () => {
    expect(
      queueHeaders({ Authorization: 'Bearer t', authorization: 'x', 'X-Duzivev-Sync': 'true', 'x-original-timestamp': '1', 'Content-Type': 'application/json', Empty: '', Nil: null, N: 5 }),
    ).toEqual({ 'Content-Type': 'application/json', N: '5' });
  });

  it('records each offline write as a pending row, also a repeated one', async () => {
    const q = new RequestQueue();
    const write = { user_id: 301, url: 'https://api.example.test/api/v1/notes?a=1&b=2', method: 'post', headers: { Authorization: 'Bearer t', Accept: 'x' }, body: { text: "it's" } };
    await q.enqueue({ ...write, timestamp: 10 });
    await q.enqueue({ ...write, timestamp: 11 });
    await q.enqueue({ ...write, body: undefined, timestamp: 12 });
    const rows = await (await Database.load('sqlite:duzivev_requests.db')).select<any>('SELECT user_id, url, method, headers, body, timestamp, status, retry_count FROM request_queue ORDER BY id');
    expect(rows).toEqual([
      { user_id: 301, url: write.url, method: 'POST', headers: '{"Accept":"x"}', body: '{"text":"it\'s"}', timestamp: 10, status: 'pending', retry_count: 0 },
      { user_id: 301, url: write.url, method: 'POST', headers: '{"Accept":"x"}', body: '{"text":"it\'s"}', timestamp: 11, status: 'pending', retry_count: 0 },
      { user_id: 301, url: write.url, method: 'POST', headers: '{"Accept":"x"}', body: null, timestamp: 12, status: 'pending', retry_count: 0 },
    ]);
    expect((await q.pending(301)).map((r) => r.timestamp)).toEqual([10, 11, 12]);
    expect(await q.pending(302)).toEqual([]);
  });

  it('falls back to local storage when the file cannot be opened, and tries the file again next time', async () => {
    const realLoad = bridge.commands['plugin:sql|load'];
    bridge.commands['plugin:sql|load'] = () => {
      throw 'no plug-in';
    };
    const q = new RequestQueue();
    await q.enqueue({ user_id: 7, url: '/x', method: 'PUT', headers: { Authorization: 'b' }, body: { a: 1 }, timestamp: 3 });
    expect(JSON.parse(localStorage.getItem('duzivev_queue_7')!)).toEqual([
      { id: 1, user_id: 7, url: '/x', method: 'PUT', headers: {}, body: { a: 1 }, timestamp: 3, status: 'pending', retry_count: 0 },
    ]);
    bridge.commands['plugin:sql|load'] = realLoad;
    await q.enqueue({ user_id: 7, url: '/y', method: 'PUT', timestamp: 4 });
    expect(bridge.callsOf('plugin:sql|load')).toHaveLength(2);
  });

  it('is bounded per user', async () => {
    const q = new RequestQueue();
    const db = await q.database.open();
    for (let i = 0; i < maxPendingPerUser; i++) {
      await db.execute("INSERT INTO request_queue (user_id, url, method, headers, timestamp) VALUES (1, '/x', 'POST', '{}', $1)", [i]);
    }
    await expect(q.enqueue({ user_id: 1, url: '/x', method: 'POST' })).rejects.toBeInstanceOf(QueueFull);
    await expect(q.enqueue({ user_id: 2, url: '/x', method: 'POST' })).resolves.toBeUndefined();
    // one in flight still waits
    await db.execute("UPDATE request_queue SET status = 'sending' WHERE user_id = 1 AND timestamp = 0");
    await expect(q.enqueue({ user_id: 1, url: '/x', method: 'POST' })).rejects.toBeInstanceOf(QueueFull);
  });

  it('a record in flight stays listed, with its attempts, until its outcome or the user settles it', async () => {
    const q = new RequestQueue();
    await q.enqueue({ user_id: 9, url: '/a', method: 'POST', timestamp: 1 });
    await q.enqueue({ user_id: 9, url: '/b', method: 'POST', timestamp: 2 });
    const [a, b] = await q.pending(9);
    await q.markSending(a);
    await q.markSending(b);
    expect((await q.pending(9)).map((r) => [r.url, r.status, r.retry_count])).toEqual([['/a', 'sending', 0], ['/b', 'sending', 0]]);
    await q.mark(a, { status: 'pending', error: 'Network Error' });
    await q.settle(b, { status: 'failed', error: 'dropped' });
    expect((await q.pending(9)).map((r) => [r.url, r.status, r.retry_count, r.last_error])).toEqual([['/a', 'pending', 1, 'Network Error']]);
  });
});
