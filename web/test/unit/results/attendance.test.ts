import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import axios, { type AxiosInstance } from 'axios';
import { installTestBridge } from '../support/bridge';
import { startFakeServer } from '../../fake-server/server.mjs';
import { installCacheLayer } from '@/lib/cache/cacheLayer';
import { CacheManager } from '@/lib/cache/cacheManager';
import { ConnectivityMonitor, connectivity } from '@/lib/cache/connectivity';
import { SqliteCache } from '@/lib/cache/sqliteCache';
import { RequestQueue } from '@/lib/cache/requestQueue';
import { LazyDatabase, run } from '@/lib/db/lazy';
import { attendanceSchema } from '@/lib/db/schema';
import { AttendanceStorage, type MarkInput } from '@/lib/results/attendanceStorage';
import { AttendanceSync } from '@/lib/results/attendanceSync';
import { AttendanceCopies, NoDuzivevCopyError, isInstructor } from '@/lib/results/attendanceCopies';
import { startAttendanceSync } from '@/lib/results/startup';
import type { Owner } from '@/lib/cache/owner';

connectivity.dispose();

let fake: Awaited<ReturnType<typeof startFakeServer>>;
let api: string;
let client: AxiosInstance;
let monitor: ConnectivityMonitor;
let manager: CacheManager;
let storage: AttendanceStorage;
let notices: [string, string][];
let sync: AttendanceSync;
let copies: AttendanceCopies;
let sheets: Record<string, unknown[]>;
let clock: number;
const owner: Owner = { userId: 201, roleId: 2 };
const user = 201;

const file = () => new LazyDatabase('duzivev_attendance.db', (db) => run(db, attendanceSchema), 'keep');

beforeAll(async () => {
  fake = await startFakeServer();
  api = fake.apiBase;
});
afterAll(() => fake.close());

beforeEach(async () => {
  await installTestBridge();
  fake.log.length = 0;
  fake.setDown(false);
  clock = 1_700_000_000_000;
  notices = [];
  sheets = {};
  monitor = new ConnectivityMonitor();
  manager = new CacheManager(new SqliteCache({ owner: () => owner, useFile: () => true, now: () => clock }), monitor, () => owner);
  client = axios.create({ adapter: 'http' });
  installCacheLayer(client, { manager, monitor, queue: new RequestQueue(), owner: () => owner, api, sapi: `${fake.origin}/sapi/v1` });
  storage = new AttendanceStorage(file());
  sync = new AttendanceSync({ storage, client, manager, monitor, api, notice: (t, m) => notices.push([t, m]) });
  copies = new AttendanceCopies({ client, manager, monitor, storage, api, now: () => clock });
  fake.route('GET /api/v1/admin/attendence/sheet', (req, body, params, url) => ({
    status: 200,
    body: { data: sheets[url.searchParams.get('lecture_id')!] ?? [] },
  }));
  fake.route('POST /api/v1/admin/attendence/insert', () => ({ status: 200, body: {} }));
  fake.route('PATCH /api/v1/admin/attendence', () => ({ status: 200, body: {} }));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  monitor.dispose();
  manager.destroy();
});

const mark = (lecture: string, student: number, present: boolean, extra: Partial<MarkInput> = {}): MarkInput => ({
  lecture_id: lecture,
  student_id: student,
  student_name: `S${student}`,
  is_present: present,
  reason: present ? null : 'ill',
  category_id: 4,
  category_name: 'Branch',
  sub_category_id: 5,
  sub_category_name: 'Sem',
  division_id: 'A',
  division_name: 'Div A',
  updated_at: clock,
  ...extra,
});

const calls = (method: string, path: string) => fake.requests(method, path);
// waits on a loaded machine as long as it takes; the default second is not enough there
const settle = { timeout: 15_000 };

describe('attendance marks', () => {
  it('stores marks with defaults, replaces per student, summarises per lecture', async () => {
    const changed = vi.fn();
    const off = storage.subscribe(changed);
    await storage.upsertMarks(user, [mark('10', 1, true), mark('10', 2, false, { updated_at: clock + 5 })]);
    await storage.upsertMarks(user, [{ lecture_id: 11, student_id: 3, is_present: 0, updated_at: clock - 10 }]);
    await storage.upsertMarks(user, [mark('10', 1, false, { reason: '  late ', updated_at: clock + 9 })]);
    await storage.upsertMarks(user, []);
    off();
    expect(changed).toHaveBeenCalledTimes(3);
    const pending = await storage.getPending(user);
    expect(pending.map((m) => [m.lecture_id, m.student_id])).toEqual([['11', 3], ['10', 2], ['10', 1]]);
    expect(pending[0]).toMatchObject({ student_name: '', is_present: false, reason: null, server_attendance_id: '', category_id: 0, status: 'pending', retry_count: 0, last_error: null });
    expect(pending[2]).toMatchObject({ is_present: false, reason: '  late ' });
    expect(await storage.getLectureSummaries(user)).toEqual({
      '10': { lecture_id: '10', total: 2, present: 0, absent: 2, status: 'pending', updated_at: clock + 9 },
      '11': { lecture_id: '11', total: 1, present: 0, absent: 1, status: 'pending', updated_at: clock - 10 },
    });
    expect(await storage.getPending(999)).toEqual([]);
  });

  it('uses local storage for the page load when the file cannot be opened', async () => {
    const broken = new AttendanceStorage(
      new LazyDatabase('duzivev_attendance.db', async () => { throw new Error('disk full'); }, 'keep'),
    );
    await broken.upsertMarks(user, [mark('7', 1, true), mark('7', 2, false)]);
    expect(JSON.parse(localStorage.getItem('duzivev_attendance_201')!)).toHaveLength(2);
    await broken.markFailed(user, '7', [2], 'x');
    expect((await broken.getMarksForLecture(user, 7)).map((m) => m.retry_count)).toEqual([0, 1]);
    expect(await broken.clearStudents(user, '7', [1])).toBe(1);
    expect(await broken.clearAllForUser(user)).toBe(1);
  });

  it('cuts errors to 500 characters and sets marks aside after the third failure', async () => {
    await storage.upsertMarks(user, [mark('20', 1, true), mark('20', 2, false), mark('21', 3, true)]);
    await storage.markFailed(user, '20', [1, 2], 'e'.repeat(800));
    let m = await storage.getMarksForLecture(user, '20');
    expect(m.map((x) => [x.retry_count, x.status, x.last_error?.length])).toEqual([[1, 'pending', 500], [1, 'pending', 500]]);
    await storage.markFailed(user, '20', [1, 2], 'second');
    await storage.markFailed(user, '20', [1, 2], 'third');
    expect((await storage.getPending(user)).map((x) => x.lecture_id)).toEqual(['21']);
    const [group] = await storage.getFailedGroups(user);
    expect(group).toMatchObject({ lecture_id: '20', total: 2, present: 1, absent: 1, retry_count: 3, last_error: 'third', division_name: 'Div A' });
    expect((await storage.getLectureSummaries(user))['20'].status).toBe('failed');
    await storage.retryLecture(user, '20');
    expect((await storage.getPending(user)).map((x) => [x.student_id, x.retry_count, x.last_error])).toEqual([[1, 0, null], [2, 0, null], [3, 0, null]]);
    expect(await storage.discardLecture(user, '20')).toBe(2);
  });
});

describe('sending attendance', () => {
  it('drops marks the sheet already has, inserts new students and patches changed ones', async () => {
    sheets['30'] = [
      { student_id: 1, is_present: true, reason: { String: '', Valid: false }, attendence_id: 'a1' },
      { student_id: 2, is_present: false, reason: { String: ' ill ', Valid: true }, attendence_id: 'a2' },
      { student_id: 3, is_present: false, reason: 'ill', attendence_id: 'a3' },
    ];
    sheets['31'] = [{ student_id: 5, is_present: 1, reason: null, attendence_id: 'b5' }];
    await storage.upsertMarks(user, [mark('30', 1, true), mark('30', 2, false), mark('30', 3, true)]);
    await storage.upsertMarks(user, [mark('31', 6, false, { updated_at: clock + 1 }), mark('31', 7, true, { updated_at: clock + 1 })]);
    await storage.upsertMarks(user, [mark('32', 8, true, { updated_at: clock + 2 })]);
    sheets['32'] = [{ student_id: 8, is_present: true, reason: '', attendence_id: 'c8' }];
    const finished = vi.fn();
    const off = sync.subscribe(finished);
    const r = await sync.syncPending(user);
    off();
    expect(r).toEqual({ success: true, synced: 6, failed: 0, lectures: 3, errors: [] });
    expect(calls('PATCH', '/api/v1/admin/attendence').map((c) => c.body)).toEqual([[{ id: 'a3', is_present: true, reason: '' }]]);
    expect(calls('POST', '/api/v1/admin/attendence/insert').map((c) => c.body)).toEqual([
      [
        { student_id: 6, student_name: 'S6', lecture_id: '31', category_id: 4, category_name: 'Branch', sub_category_id: 5, sub_category_name: 'Sem', division_id: 'A', division_name: 'Div A', is_present: false, reason: { String: 'ill', Valid: true } },
        { student_id: 7, student_name: 'S7', lecture_id: '31', category_id: 4, category_name: 'Branch', sub_category_id: 5, sub_category_name: 'Sem', division_id: 'A', division_name: 'Div A', is_present: true, reason: null },
      ],
    ]);
    expect(calls('GET', '/api/v1/admin/attendence/sheet').map((c) => c.query.lecture_id)).toEqual(['30', '31', '32']);
    expect(await storage.hasPending(user)).toBe(false);
    expect(finished).toHaveBeenCalledWith({
      synced: 6,
      lectures: [
        { lecture_id: '30', present: 2, absent: 1, total: 3 },
        { lecture_id: '31', present: 1, absent: 1, total: 2 },
        { lecture_id: '32', present: 1, absent: 0, total: 1 },
      ],
    });
    expect(notices).toEqual([['success', 'Synced attendance for 3 lectures']]);
  });

  it('a 206 on the update keeps the marks with one more attempt; inserts already made stay done', async () => {
    sheets['40'] = [{ student_id: 1, is_present: true, reason: '', attendence_id: 'x1' }];
    fake.route('PATCH /api/v1/admin/attendence', () => ({ status: 206, body: {} }));
    await storage.upsertMarks(user, [mark('40', 1, false), mark('40', 2, true)]);
    const r = await sync.syncPending(user);
    expect(r).toEqual({ success: false, synced: 1, failed: 1, lectures: 1, errors: ['40: Some attendance updates were rejected by the server'] });
    const left = await storage.getMarksForLecture(user, '40');
    expect(left.map((m) => [m.student_id, m.retry_count, m.status, m.last_error])).toEqual([
      [1, 1, 'pending', 'Some attendance updates were rejected by the server'],
    ]);
    expect(notices).toEqual([['warning', 'Synced 1 marks, 1 still pending']]);
  });

  it('reports insert and update failures by status and sets a lecture aside after three', async () => {
    fake.route('POST /api/v1/admin/attendence/insert', () => ({ status: 500, body: {} }));
    await storage.upsertMarks(user, [mark('50', 1, true)]);
    for (let i = 0; i < 3; i++) {
      const r = await sync.syncPending(user);
      expect(r.errors).toEqual(['50: Insert failed with HTTP 500']);
    }
    expect(await sync.syncPending(user)).toEqual({ success: true, synced: 0, failed: 0, lectures: 0, errors: [] });
    expect((await storage.getFailedGroups(user)).map((g) => g.lecture_id)).toEqual(['50']);
    expect(notices.at(-1)).toEqual(['error', 'Could not sync offline attendance — will retry']);

    sheets['51'] = [{ student_id: 1, is_present: false, reason: 'x', attendence_id: 'z' }];
    fake.route('PATCH /api/v1/admin/attendence', () => ({ status: 409, body: {} }));
    await storage.upsertMarks(user, [mark('51', 1, true)]);
    expect((await sync.syncPending(user, { silent: true })).errors).toEqual(['51: Update failed with HTTP 409']);
  });

  it('does nothing offline, without a user or while a send runs', async () => {
    await storage.upsertMarks(user, [mark('60', 1, true)]);
    const empty = { success: true, synced: 0, failed: 0, lectures: 0, errors: [] };
    expect(await sync.syncPending(0)).toEqual(empty);
    monitor.report(false);
    expect(await sync.syncPending(user)).toEqual(empty);
    monitor.report(true);
    const first = sync.syncPending(user);
    expect(sync.isInProgress()).toBe(true);
    expect(await sync.syncPending(user)).toEqual(empty);
    expect((await first).synced).toBe(1);
  });

  it('refreshes a stored sheet copy after sending', async () => {
    const sheetUrl = copies.urls.sheet('70');
    await manager.setCachedData(sheetUrl, 'GET', { data: [] }, -1);
    let n = 0;
    fake.route('GET /api/v1/admin/attendence/sheet', () => ({ status: 200, body: { data: [], n: ++n } }));
    await storage.upsertMarks(user, [mark('70', 1, true)]);
    await sync.syncPending(user, { silent: true });
    await vi.waitFor(async () => expect(await manager.getCachedData(sheetUrl)).toEqual({ data: [], n: 2 }), settle);
    expect((await manager.getCacheEntry(sheetUrl))!.ttl).toBe(-1);
  });
});

describe('attendance copies', { timeout: 60_000 }, () => {
  const lecture = (id: number, extra: object = {}) => ({ lecture_id: id, category_id: 4, subcategory_id: 5, course_id: 6, division_id: 7, ...extra });

  it('builds the roster address exactly, with the batch only when the lecture has one', () => {
    expect(copies.urls.roster(lecture(9, { course_id: null, coursev2_id: 66, branch_id: 3 }))).toBe(
      `${api}/admin/attendence/students?&branch_id=4&semester_id=5&course_id=66&division_id=7&lecture_id=9&batch_id=3`,
    );
    expect(copies.urls.roster(lecture(9))).toBe(`${api}/admin/attendence/students?&branch_id=4&semester_id=5&course_id=6&division_id=7&lecture_id=9`);
    expect(copies.urls.lectureList(201, new Date(2026, 0, 5), '2026-02-01')).toBe(
      `${api}/teacher/lecture/overall?page=1&limit=-1&start_date_str=2026-01-05&end_date_str=2026-02-01&instructor_id=201&sub_inst_id=201`,
    );
  });

  it('saves up to 200 lectures of a range, only missing ones in that mode, and serves them offline', async () => {
    const lectures = Array.from({ length: 205 }, (_, i) => lecture(i + 1));
    fake.route('GET /api/v1/teacher/lecture/overall', () => ({ status: 200, body: { data: lectures } }));
    fake.route('GET /api/v1/admin/attendence/students', (req, body, params, url) =>
      url.searchParams.get('lecture_id') === '2' ? { status: 500, body: {} } : { status: 200, body: { data: [{ id: url.searchParams.get('lecture_id') }] } },
    );
    const progress: number[] = [];
    const warmed = vi.fn();
    const off = copies.subscribe(warmed);
    const r = await copies.saveLectureRange(201, '2026-01-01', '2026-01-31', { progress: (d, t) => progress.push(t) });
    expect(r).toEqual({ lectures: 200, warmed: 199, failed: 1, skipped: false });
    expect(progress).toHaveLength(200);
    expect(warmed).toHaveBeenCalledTimes(1);
    fake.log.length = 0;
    const again = await copies.saveLectureRange(201, '2026-01-01', '2026-01-31', { mode: 'missing' });
    expect(again).toEqual({ lectures: 1, warmed: 0, failed: 1, skipped: false });
    expect(fake.requests('GET', '/api/v1/admin/attendence/students').map((c) => c.query.lecture_id)).toEqual(['2']);
    off();

    monitor.report(false);
    expect(await copies.fetchOrOffline(copies.urls.roster(lecture(3)))).toEqual({ data: [{ id: '3' }] });
    await expect(copies.fetchOrOffline(copies.urls.roster(lecture(2)))).rejects.toBeInstanceOf(NoDuzivevCopyError);
    await expect(copies.fetchOrOffline(copies.urls.roster(lecture(2)))).rejects.toThrow('No offline copy for this request');
    expect(await copies.saveLectureRange(201, '2026-01-01', '2026-01-31')).toMatchObject({ skipped: true });
    expect(await copies.lookupLecture(3)).toEqual({ status: 'unknown' });
    expect(await copies.rostersPresent([lecture(1), lecture(2)])).toEqual({ '1': true, '2': false });
    expect(await copies.refreshLectureList(201, '2026-01-01', '2026-01-31')).toBe(false);
    monitor.report(true);
    expect(await copies.refreshLectureList(201, '2026-01-01', '2026-01-31')).toBe(true);
    expect(await copies.refreshLectureList(201, '2026-03-01', '2026-03-31')).toBe(false);
  });

  it('looks a lecture up as found, deleted or unknown', async () => {
    fake.route('GET /api/v1/teacher/lecture/overall', (req, body, params, url) =>
      url.searchParams.get('id') === '99' ? { status: 500, body: {} } : { status: 200, body: { data: [{ lecture_id: 5, name: 'L5' }] } },
    );
    expect(await copies.lookupLecture(5)).toEqual({ status: 'found', lecture: { lecture_id: 5, name: 'L5' } });
    expect(await copies.lookupLecture(6)).toEqual({ status: 'deleted' });
    expect(await copies.lookupLecture(99)).toEqual({ status: 'unknown' });
  });

  it('prunes copies stored more than 30 days ago', async () => {
    await manager.setCachedData(copies.urls.sheet(1), 'GET', {}, -1);
    await manager.setCachedData(`${api}/courses`, 'GET', {}, -1);
    clock += 2_592_000_001;
    await manager.setCachedData(copies.urls.sheet(2), 'GET', {}, -1);
    expect(await copies.prune()).toBe(1);
    expect(await manager.hasCache(copies.urls.sheet(2))).toBe(true);
    expect(await manager.hasCache(`${api}/courses`)).toBe(true);
  });

  it('instructor test', () => {
    expect([[2, 0], [2, 2], [2, 3], [2, 1], [3, 0], [2, undefined]].map(([r, s]) => isInstructor(r, s))).toEqual([true, true, true, false, false, true]);
  });
});

describe('attendance at start-up', () => {
  const instructor = { user_id: user, role_id: 2, sub_role_id: 0 };

  it('keeps pending marks on the first run, drops them after a version change with the warning', async () => {
    await storage.upsertMarks(user, [mark('80', 1, true)]);
    await manager.setCachedData(copies.urls.sheet(80), 'GET', {}, -1);
    monitor.report(false);
    let stop = startAttendanceSync({ monitor, sync, copies, notice: (t, m) => notices.push([t, m]), user: () => instructor });
    await vi.waitFor(() => expect(localStorage.getItem('attendance_cache_version')).toBe('1'), settle);
    stop();
    expect(await storage.hasPending(user)).toBe(true);
    expect(await manager.hasCache(copies.urls.sheet(80))).toBe(false);
    expect(notices).toEqual([]);

    localStorage.setItem('attendance_cache_version', '0');
    await storage.upsertMarks(user, [mark('81', 2, true)]);
    stop = startAttendanceSync({ monitor, sync, copies, notice: (t, m) => notices.push([t, m]), user: () => instructor });
    await vi.waitFor(() => expect(notices).toHaveLength(1), settle);
    expect(notices[0]).toEqual(['warning', 'Duzivev attendance data was reset by an app update — 2 unsent marks could not be kept']);
    expect(await storage.hasPending(user)).toBe(false);

    await storage.upsertMarks(user, [mark('82', 3, true)]);
    monitor.report(true);
    await vi.waitFor(() => expect(calls('POST', '/api/v1/admin/attendence/insert')).toHaveLength(1), settle);
    stop();
    expect(startAttendanceSync({ monitor, sync, copies, user: () => ({ user_id: 5, role_id: 2, sub_role_id: 1 }) })).toBeTypeOf('function');
  });
  it('a return online sends for whoever is signed in then: a later sign-in counts, another sub-role or a sign-out does not', async () => {
    let signedIn: Record<string, unknown> | null = null;
    const stop = startAttendanceSync({ monitor, sync, copies, notice: (t, m) => notices.push([t, m]), user: () => signedIn });
    await storage.upsertMarks(user, [mark('90', 1, true)]);
    const inserts = () => calls('POST', '/api/v1/admin/attendence/insert').length;
    // whether a send starts is decided as the monitor reports, so it is counted there
    const sends = vi.spyOn(sync, 'syncPending');
    for (const [who, sent] of [
      [null, 0],
      [{ user_id: user, role_id: 2, sub_role_id: 1 }, 0],
      [instructor, 1],
    ] as const) {
      signedIn = who;
      monitor.report(false);
      monitor.report(true);
      expect(sends).toHaveBeenCalledTimes(sent);
    }
    await sends.mock.results[0].value;
    expect(inserts()).toBe(1);
    sends.mockRestore();
    stop();
    // no start-up work for the later sign-in: no version check, no reset warning
    expect(localStorage.getItem('attendance_cache_version')).toBeNull();
    expect(notices).toEqual([['success', 'Synced attendance for 1 lecture']]);
  });
});
