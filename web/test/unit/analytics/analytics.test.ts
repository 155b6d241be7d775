import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import axios from 'axios';
import { installTestBridge } from '../support/bridge';
import { type FakeServer, useFakeServer } from '../support/fakeServer';
import { Analytics, type AnalyticsLibrary } from '@/lib/analytics/analytics';
import { EventQueue } from '@/lib/analytics/eventQueue';
import { moduleOfPath } from '@/lib/analytics/module';
import { LazyDatabase, run } from '@/lib/db/lazy';
import { Database } from '@/lib/db/sql';
import { eventQueueSchema } from '@/lib/db/schema';
import { connectivity } from '@/lib/cache/connectivity';

connectivity.dispose();

let fake: FakeServer;
let clock: number;
let queue: EventQueue;
let online: boolean;
let library: AnalyticsLibrary & { calls: unknown[][] };
const key = 'phc_' + 'a'.repeat(44);

useFakeServer((s) => (fake = s));

beforeEach(async () => {
  await installTestBridge();
  fake.route('POST /analytics/batch/', () => ({ status: 200, body: { status: 1 } }));
  clock = 1_700_000_000_000;
  online = true;
  queue = new EventQueue(new LazyDatabase('analytics_events.db', (db) => run(db, eventQueueSchema), 'keep'), () => true, () => clock);
  const calls: unknown[][] = [];
  library = {
    calls,
    identify: (...a) => calls.push(['identify', ...a]),
    register: (...a) => calls.push(['register', ...a]),
    unregister: (...a) => calls.push(['unregister', ...a]),
    group: (...a) => calls.push(['group', ...a]),
    reset: () => calls.push(['reset']),
  };
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const make = (o: Partial<ConstructorParameters<typeof Analytics>[0]> = {}) =>
  new Analytics({
    host: `${fake.origin}/analytics/`,
    key,
    enabled: undefined,
    queue,
    client: axios.create({ adapter: 'http' }),
    library,
    userId: () => 201,
    userRecord: () => ({ user_id: 201, role_id: 2, school_id: '11', school_name: 'Fixture School' }),
    online: () => online,
    now: () => clock,
    ...o,
  });

const batches = () => fake.requests('POST', '/analytics/batch/');
const rows = async () =>
  (await (await Database.load('sqlite:analytics_events.db')).select<{ retry_count: number }>('SELECT retry_count FROM event_queue ORDER BY id')).map(
    (r) => r.retry_count,
  );

async function captureMany(a: Analytics, n: number) {
  for (let i = 0; i < n; i++) {
    await a.capture('lesson.opened', { n: i, skip: undefined });
    clock += 1;
  }
}

describe('analytics events', () => {
  it('builds events with the user, session and library marker; own properties cannot replace them', async () => {
    const a = make();
    a.setRole(2);
    a.setModule('/panel/online_test/edit_test');
    const seen: any[] = [];
    window.addEventListener('analytics:captured', (e) => seen.push((e as CustomEvent).detail));
    await a.capture('quiz.started', { quiz: 4, distinct_id: 'x', $lib: 'y', gone: undefined });
    const [event] = await queue.next(201, 50);
    expect(event.payload).toMatchObject({
      event: 'quiz.started',
      timestamp: new Date(clock).toISOString(),
      properties: { module: 'online-test', role_id: 2, school_id: 11, school_name: 'Fixture School', quiz: 4, distinct_id: '201', $lib: 'ovx-desktop' },
    });
    expect(event.payload.uuid).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect('gone' in (event.payload.properties as object)).toBe(false);
    expect(seen[0]).toMatchObject({ name: 'quiz.started', at: clock });
    expect(JSON.parse(sessionStorage.getItem('_ph_recent_events')!)).toHaveLength(1);
  });

  it('keeps a session for 30 minutes without events, then starts a new one', async () => {
    const a = make();
    a.setRole(3);
    await a.capture('a');
    clock += 1_800_000;
    await a.capture('b');
    clock += 1_800_001;
    await a.capture('c');
    const ids = (await queue.next(201, 50)).map((e) => (e.payload.properties as any).$session_id);
    expect(ids[0]).toBe(ids[1]);
    expect(ids[2]).not.toBe(ids[1]);
    expect(JSON.parse(sessionStorage.getItem('_ph_session')!)).toEqual({ id: ids[2], last: clock });
  });

  it('captures nothing for other roles, without a key, when switched off or without a user', async () => {
    for (const [role, o] of [
      [1, {}],
      [4, {}],
      [3, { key: '' }],
      [3, { enabled: '0' }],
      [3, { userId: () => 0 }],
    ] as const) {
      const a = make(o);
      a.setRole(role);
      await a.capture('x');
    }
    expect(await queue.next(201, 50)).toEqual([]);
    expect(await queue.next(0, 50)).toEqual([]);
  });

  it('reports a module once per browser session and keeps it across sub-routes', async () => {
    const a = make();
    a.setRole(3);
    for (const path of ['/app/my_courses', '/app/my_courses/lesson', '/app/my_courses']) {
      a.setModule(path);
      a.moduleEntered(a.currentModule());
    }
    await vi.waitFor(async () => expect(await queue.next(201, 50)).toHaveLength(1));
    expect((await queue.next(201, 50))[0].payload).toMatchObject({ event: 'module.entered', properties: { module: 'my-courses' } });
    expect(library.calls.filter((c) => c[0] === 'register')).toEqual([
      ['register', { module: 'my-courses' }],
      ['register', { module: 'my-courses' }],
      ['register', { module: 'my-courses' }],
    ]);
    a.setModule('/');
    expect(library.calls.at(-1)).toEqual(['unregister', 'module']);
  });

  it('module of a route', () => {
    expect(
      ['/', '/app', '/app/my_courses/lesson?x=1', '/panel/online_test', '/virtual_labs/ide', '/test/view', '/placement_preparation/report', '/ai_interview', '/course/lesson', '/resume-builder'].map(moduleOfPath),
    ).toEqual([null, 'app', 'my-courses', 'online-test', 'virtual-labs', 'online-tests', 'placement-prep', 'ai-interview', 'course', 'resume-builder']);
  });

  it('identifies, registers and groups for active roles; forgets on reset', async () => {
    const a = make();
    a.setRole(2);
    a.identify({ user_id: 201, role_id: '2', school_id: 11, school_name: 'S', email: 'e@x', user_name: 'Ivo', is_univ: 0, category_id: [5] });
    expect(library.calls).toEqual([
      ['identify', '201', { email: 'e@x', name: 'Ivo', role_id: 2, school_id: 11, school_name: 'S', is_univ: 0, category_ids: [5] }],
      ['register', { role_id: 2, school_id: 11, school_name: 'S' }],
      ['group', 'school', '11', { name: 'S', is_univ: 0 }],
    ]);
    sessionStorage.setItem('_ph_module_entries', '["x"]');
    a.reset();
    expect(a.isActive()).toBe(false);
    expect(sessionStorage.getItem('_ph_module_entries')).toBeNull();
    expect(library.calls.at(-1)).toEqual(['reset']);
  });
});

describe('analytics flush', () => {
  it('sends 120 events as 50, 50 and 20 to the batch endpoint', async () => {
    const a = make();
    a.setRole(3);
    await captureMany(a, 120);
    await a.flush();
    expect(batches().map((b) => b.body.batch.length)).toEqual([50, 50, 20]);
    expect(batches()[0].body.api_key).toBe(key);
    expect(batches()[0].body.batch[0].properties.n).toBe(0);
    expect(batches()[2].body.batch[19].properties.n).toBe(119);
    expect(await rows()).toEqual([]);
  });

  it('a 400 on the second batch adds an attempt to those 50 and stops; 429 and network errors add none', async () => {
    const a = make();
    a.setRole(3);
    await captureMany(a, 120);
    let n = 0;
    fake.route('POST /analytics/batch/', () => (++n === 2 ? { status: 400, body: {} } : { status: 200, body: {} }));
    await a.flush();
    expect(batches().map((b) => b.body.batch.length)).toEqual([50, 50]);
    expect(await rows()).toEqual([...Array(50).fill(1), ...Array(20).fill(0)]);

    for (const status of [429, 401, 403, 408, 500]) {
      fake.route('POST /analytics/batch/', () => ({ status, body: {} }));
      await a.flush();
    }
    fake.setDown(true);
    await a.flush();
    fake.setDown(false);
    expect(await rows()).toEqual([...Array(50).fill(1), ...Array(20).fill(0)]);
  });

  it('stops sending an event after 5 failed attempts; nothing is sent offline', async () => {
    const a = make();
    a.setRole(3);
    await captureMany(a, 1);
    fake.route('POST /analytics/batch/', () => ({ status: 422, body: {} }));
    for (let i = 0; i < 6; i++) await a.flush();
    expect(batches()).toHaveLength(5);
    expect(await rows()).toEqual([5]);
    online = false;
    fake.route('POST /analytics/batch/', () => ({ status: 200, body: {} }));
    await captureMany(a, 1);
    await a.flush();
    expect(batches()).toHaveLength(5);
  });

  it('start prunes and flushes after 5 s, then every minute and on every report of online', async () => {
    const a = make();
    a.setRole(3);
    await captureMany(a, 1);
    const flush = vi.spyOn(a, 'flush');
    const prune = vi.spyOn(queue, 'prune');
    let report: (online: boolean) => void = () => {};
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    const stop = a.start((l) => ((report = l), () => (report = () => {})));
    await vi.advanceTimersByTimeAsync(4_999);
    expect(flush).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(prune).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(flush).toHaveBeenCalledTimes(1));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(flush).toHaveBeenCalledTimes(2);
    report(false);
    report(true);
    expect(flush).toHaveBeenCalledTimes(3);
    stop();
    report(true);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(flush).toHaveBeenCalledTimes(3);
  });
});

describe('event queue', () => {
  it('prunes events older than 30 days and keeps the newest 10,000', async () => {
    const db = await Database.load('sqlite:analytics_events.db');
    await run(db, eventQueueSchema);
    await db.execute('INSERT INTO event_queue (uuid, user_id, payload, created_at) VALUES ($1, 1, $2, $3)', ['old', '{', clock - 2_592_000_001]);
    await db.execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10001)
       INSERT INTO event_queue (uuid, user_id, payload, created_at) SELECT 'e' || i, 1, 'not json', $1 FROM n`,
      [clock],
    );
    await queue.prune();
    const [{ c, first }] = await db.select<{ c: number; first: string }>('SELECT COUNT(*) AS c, MIN(id) AS first FROM event_queue');
    expect(c).toBe(10_000);
    const [oldest] = await queue.next(1, 1);
    expect(oldest).toMatchObject({ uuid: 'e2', payload: {} });
    expect(first).toBeGreaterThan(2);
  });

  it('uses local storage outside the shell, at most 10,000 records', async () => {
    const local = new EventQueue(new LazyDatabase('x.db', async () => {}), () => false, () => clock);
    await local.append('u1', 7, { a: 1 });
    await local.append('u1', 7, { a: 2 });
    await local.append('u2', 7, { a: 3 });
    await local.addAttempt(['u2']);
    expect(await local.next(7, 10)).toEqual([
      { uuid: 'u1', user_id: 7, payload: { a: 1 }, created_at: clock, retry_count: 0 },
      { uuid: 'u2', user_id: 7, payload: { a: 3 }, created_at: clock, retry_count: 1 },
    ]);
    await local.remove(['u1']);
    expect(JSON.parse(localStorage.getItem('analytics_event_queue')!).map((r: any) => r.uuid)).toEqual(['u2']);
  });
});
