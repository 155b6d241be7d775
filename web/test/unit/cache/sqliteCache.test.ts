import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestBridge, type TestBridge } from '../support/bridge';
import { SqliteCache, maxCacheBytes, sameData, sweepIntervalMs } from '@/lib/cache/sqliteCache';
import type { Owner } from '@/lib/cache/owner';
import { Database } from '@/lib/db/sql';

const api = 'https://api.example.test/api/v1';
let bridge: TestBridge;
let owner: Owner;
let now: number;
const make = (useFile = true) => new SqliteCache({ owner: () => owner, now: () => now, useFile: () => useFile });
const file = () => Database.load('sqlite:cache.db');

beforeEach(async () => {
  bridge = await installTestBridge();
  owner = { userId: 301, roleId: 3 };
  now = 1_800_000_000_000;
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('sqliteCache', () => {
  it('stores a body with its policy, size and owner, and reads it back from a fresh page', async () => {
    const c = make();
    await c.set(`${api}/user/profile`, 'GET', { name: 'Åsa' });
    const [row] = await (await file()).select<any>('SELECT user_id, role_id, url, method, category, ttl, size, version, response_data FROM api_cache');
    expect(row).toEqual({
      user_id: 301,
      role_id: 3,
      url: `${api}/user/profile`,
      method: 'GET',
      category: 'USER_DATA',
      ttl: -1,
      size: new TextEncoder().encode('{"name":"Åsa"}').length,
      version: '2.0.0',
      response_data: '{"name":"Åsa"}',
    });
    const later = make();
    now += 5;
    expect((await later.get(`${api}/user/profile`))?.data).toEqual({ name: 'Åsa' });
  });

  it('keeps users apart and files a late answer under the user who asked', async () => {
    const c = make();
    const asker = { ...owner };
    owner = { userId: 302, roleId: 3 };
    await c.set(`${api}/my_courses`, 'GET', ['A'], undefined, asker);
    expect(await c.get(`${api}/my_courses`)).toBeNull();
    owner = asker;
    expect((await c.get(`${api}/my_courses`))?.data).toEqual(['A']);
  });

  it('stores and reads nothing without a signed-in user', async () => {
    const c = make();
    owner = { userId: 0, roleId: 0 };
    await c.set(`${api}/courses`, 'GET', [1]);
    expect(await c.get(`${api}/courses`)).toBeNull();
    expect(bridge.callsOf('plugin:sql|load')).toHaveLength(0);
  });

  it('outside the shell keeps memory only', async () => {
    const c = make(false);
    await c.set(`${api}/courses`, 'GET', [1]);
    expect((await c.get(`${api}/courses`))?.data).toEqual([1]);
    expect(bridge.callsOf('plugin:sql|load')).toHaveLength(0);
  });

  it('with more than the size limit stored, the next store first drops the least recently used fifth', async () => {
    const c = make();
    await c.set(`${api}/seed`, 'GET', 0);
    const db = await file();
    await db.execute('DELETE FROM api_cache');
    for (let i = 0; i < 10; i++) {
      await db.execute(
        'INSERT INTO api_cache (user_id, role_id, url, method, response_data, category, timestamp, ttl, size, last_accessed) VALUES ($1, 3, $2, $3, $4, $5, $6, -1, $7, $8)',
        [i % 2 ? 301 : 999, `/r${i}`, 'GET', '1', 'DYNAMIC', now, Math.ceil(maxCacheBytes / 10) + 1, now - 1000 + [5, 3, 9, 1, 7, 8, 2, 6, 4, 0][i]],
      );
    }
    await c.set(`${api}/new`, 'GET', 1);
    const left = (await db.select<{ url: string }>('SELECT url FROM api_cache ORDER BY url')).map((r) => r.url);
    expect(left).not.toContain('/r9');
    expect(left).not.toContain('/r3');
    expect(left).toHaveLength(9);
    // back under the limit: the next store evicts nothing
    await c.set(`${api}/again`, 'GET', 1);
    expect(await db.select('SELECT url FROM api_cache')).toHaveLength(10);
  });

  it('an entry evicted from the file stays readable from memory', async () => {
    const c = make();
    await c.set(`${api}/courses`, 'GET', [1]);
    await (await file()).execute('DELETE FROM api_cache');
    expect((await c.get(`${api}/courses`))?.data).toEqual([1]);
  });

  it('a read updates the last access time', async () => {
    await make().set(`${api}/courses`, 'GET', [1]);
    now += 1000;
    await make().get(`${api}/courses`);
    expect(await (await file()).select('SELECT last_accessed FROM api_cache')).toEqual([{ last_accessed: now }]);
  });

  it('loads the most recently used entries into memory at open, skipping unreadable bodies', async () => {
    const db = await make().database.open();
    await db.execute(
      "INSERT INTO api_cache (user_id, role_id, url, method, response_data, category, timestamp, ttl, size, last_accessed) VALUES (301, 3, '/ok', 'GET', '[1]', 'DYNAMIC', 1, -1, 3, 5), (301, 3, '/bad', 'GET', '{oops', 'DYNAMIC', 1, -1, 5, 6)",
    );
    const c = make();
    await c.database.open();
    expect([...c.memory.keys()]).toEqual(['301:GET:/ok']);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await c.get('/bad')).toBeNull();
  });

  it('an entry with a five-minute life is gone after the first sweep past it', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const c = make();
    await c.set(`${api}/online_test/1`, 'GET', { a: 1 });
    await c.set(`${api}/user/profile`, 'GET', { b: 1 });
    now += 300_000;
    await c.sweep();
    expect(await c.get(`${api}/online_test/1`)).not.toBeNull();
    now += 1;
    await vi.advanceTimersByTimeAsync(sweepIntervalMs);
    await vi.waitFor(async () => expect(c.memory.size).toBe(1));
    expect((await (await file()).select<{ url: string }>('SELECT url FROM api_cache')).map((r) => r.url)).toEqual([`${api}/user/profile`]);
    expect(await (await file()).select('SELECT value FROM cache_metadata WHERE key = $1', ['last_cleanup'])).toEqual([{ value: String(now) }]);
    c.destroy();
  });

  it('deletes by pattern, age and category only for the signed-in user', async () => {
    const c = make();
    await c.set(`${api}/courses/1`, 'GET', 1);
    now += 10;
    await c.set(`${api}/courses/2`, 'GET', 2);
    await c.set(`${api}/blog/50%_off`, 'GET', 3);
    owner = { userId: 302, roleId: 3 };
    await c.set(`${api}/courses/1`, 'GET', 9);
    owner = { userId: 301, roleId: 3 };
    expect(await c.clearByPattern('50%_')).toBe(1);
    expect(await c.deleteOlderThan(now, ['/courses'])).toBe(1);
    expect(await c.clearByPattern(/courses\/\d/)).toBe(1);
    owner = { userId: 302, roleId: 3 };
    expect((await c.get(`${api}/courses/1`))?.data).toBe(9);
    await c.clearByCategory('DYNAMIC');
    expect(await c.get(`${api}/courses/1`)).toBeNull();
  });

  it('stats count entries per category', async () => {
    const c = make();
    await c.set(`${api}/courses`, 'GET', [1]);
    await c.set(`${api}/user/profile`, 'GET', {});
    const fromDb = await c.getCacheStatsFromDB();
    expect(fromDb).toEqual({ totalSize: 5, entryCount: 2, byCategory: { DYNAMIC: 1, USER_DATA: 1 } });
    expect(c.getCacheStats()).toEqual(fromDb);
  });

  it('a file that cannot be opened fails every later operation of the page', async () => {
    bridge.commands['plugin:sql|load'] = () => {
      throw 'unable to open database file';
    };
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const c = make();
    await expect(c.set(`${api}/courses`, 'GET', 1)).rejects.toBe('unable to open database file');
    expect(await c.get(`${api}/courses`)).toBeNull();
    expect(bridge.callsOf('plugin:sql|load')).toHaveLength(1);
  });
});

describe('data comparison', () => {
  it.each([
    [{ a: 1, b: [1, 2] }, { b: [1, 2], a: 1 }, true],
    [{ a: 1 }, { a: 1, b: undefined }, false],
    [[1, 2], { 0: 1, 1: 2 }, true],
    [{ a: { b: null } }, { a: { b: 0 } }, false],
    ['x', 'x', true],
    [null, {}, false],
  ])('%j vs %j', (a, b, same) => {
    expect(sameData(a, b)).toBe(same);
  });
});
