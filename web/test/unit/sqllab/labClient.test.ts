// The page's side of the lab against the real engine (sql.js in Node), with the worker stood in
// by the same request handler in this process: what reaches the storage, Stop, leaving.
import { beforeAll, describe, expect, it } from 'vitest';
import initSqlJs, { type SqlJsStatic } from 'sql.js';
import { databasesKey, type LabStorage } from '@/features/sqllab/lab';
import { LabClient, LabStopped, type LabReply, type LabRequest, type LabState } from '@/features/sqllab/labClient';
import { labEngine } from '@/features/sqllab/labEngine';

let SQL: SqlJsStatic;
beforeAll(async () => {
  SQL = await initSqlJs();
});

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  const storage = {
    data,
    full: false,
    writes: 0,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => {
      if (storage.full) throw new DOMException('quota', 'QuotaExceededError');
      storage.writes += 1;
      data.set(k, v);
    },
  };
  return storage satisfies LabStorage;
}

/**
 * A worker in this process, each with its own engine: while held, requests wait unanswered, as
 * behind a query that runs long.
 */
function workers() {
  const made: { terminated: boolean; held: LabRequest[] }[] = [];
  let holding = false;
  const make = () => {
    const handle = labEngine(async () => SQL);
    const self = { terminated: false, held: [] as LabRequest[] };
    made.push(self);
    let queue = Promise.resolve();
    const deliver = (request: LabRequest) => {
      queue = queue.then(async () => {
        const reply = await handle(request);
        if (!self.terminated) worker.onmessage?.({ data: structuredClone(reply) } as MessageEvent<LabReply>);
      });
    };
    const worker = {
      onmessage: null as ((e: MessageEvent<LabReply>) => void) | null,
      onerror: null,
      postMessage(request: LabRequest) {
        if (holding) self.held.push(request);
        else deliver(request);
      },
      terminate() {
        self.terminated = true;
      },
    };
    return worker as unknown as Worker;
  };
  return {
    make,
    made,
    hold: (on: boolean) => {
      holding = on;
    },
  };
}

function open(storage = memoryStorage()) {
  const w = workers();
  const states: LabState[] = [];
  const stored: boolean[] = [];
  const client = new LabClient(storage, { state: (s) => states.push(s), stored: (ok) => stored.push(ok) }, w.make);
  return { client, storage, w, states, stored, ready: client.open() };
}

const storedNames = (storage: ReturnType<typeof memoryStorage>) => Object.keys(JSON.parse(storage.data.get(databasesKey) ?? '{}')).sort();

describe('the lab through its worker', () => {
  it('stores each write-back as the engine gives it, and tells the page the databases after every answer', async () => {
    const { client, storage, states, ready } = open();
    await ready;
    expect(states.at(-1)).toEqual({ names: ['default'], current: 'default', tables: [] });
    const out = await client.run('CREATE DATABASE shop; USE shop; CREATE TABLE items (name TEXT)');
    expect(out.ok).toBe(true);
    expect(states.at(-1)).toEqual({ names: ['default', 'shop'], current: 'shop', tables: ['items'] });
    expect(storedNames(storage)).toEqual(['default', 'shop']);

    // a query that changes nothing writes nothing
    const writes = storage.writes;
    expect((await client.run('SELECT 1')).result?.rows).toEqual([[1]]);
    expect(storage.writes).toBe(writes);

    // a second page over the same storage reads it all back
    const again = open(storage);
    await again.ready;
    expect((await again.client.run('USE shop; SHOW TABLES')).result?.rows).toEqual([['items']]);
  });

  it('answers failures with their messages, and an export with the file', async () => {
    const { client, ready } = open();
    await ready;
    await expect(client.deleteDatabase('default')).rejects.toThrow('Cannot delete the default database');
    await expect(client.importIntoCurrent(new TextEncoder().encode('not a database'))).rejects.toThrow();
    await client.run("CREATE TABLE kept (v TEXT); INSERT INTO kept VALUES ('x')");
    const file = (await client.exportCurrent()).bytes;
    expect(new TextDecoder().decode(file.subarray(0, 15))).toBe('SQLite format 3');
    await client.clearCurrent();
    await client.importIntoCurrent(file);
    expect((await client.viewTable('kept')).result.rows).toEqual([['x']]);
  });

  it('a refused write is tried again with the next answer, and once more when the page leaves', async () => {
    const { client, storage, stored, ready } = open();
    await ready;
    storage.full = true;
    await client.run('CREATE TABLE t (a INT)');
    expect(stored.at(-1)).toBe(false);
    storage.full = false;
    await client.run('SELECT 1');
    expect(stored.at(-1)).toBe(true);
    expect(storedNames(storage)).toEqual(['default']);

    storage.full = true;
    await client.run('CREATE TABLE u (b INT)');
    storage.full = false;
    client.close();
    const again = open(storage);
    await again.ready;
    expect((await again.client.run('SHOW TABLES')).result?.rows).toEqual([['t'], ['u']]);
  });

  it('Stop ends a running query; the databases open again as last written back, on the same current database', async () => {
    const { client, storage, w, ready } = open();
    await ready;
    await client.run("CREATE DATABASE shop; USE shop; CREATE TABLE items (name TEXT); INSERT INTO items VALUES ('pen')");
    // not stored, yet kept: the new engine opens from the last write-back, not the storage
    storage.full = true;
    await client.run("INSERT INTO items VALUES ('ink')");
    // an open transaction is left behind by Stop, as by a reload
    await client.run("START TRANSACTION; INSERT INTO items VALUES ('cap')");

    w.hold(true);
    const running = client.run('SELECT count(*) FROM items');
    const queued = client.viewTable('items');
    expect(w.made[0].held).toHaveLength(2);
    w.hold(false);
    const reopened = client.stop();
    await expect(running).rejects.toBeInstanceOf(LabStopped);
    await expect(queued).rejects.toBeInstanceOf(LabStopped);
    expect(w.made[0].terminated).toBe(true);
    await reopened;
    expect(w.made).toHaveLength(2);

    const out = await client.run('SELECT name FROM items ORDER BY name');
    expect(out.result?.rows).toEqual([['ink'], ['pen']]);
    storage.full = false;
  });

  it('nothing is sent once the page has left', async () => {
    const { client, ready } = open();
    await ready;
    client.close();
    await expect(client.run('SELECT 1')).rejects.toThrow();
    await expect(client.stop()).resolves.toBeUndefined();
  });
});
