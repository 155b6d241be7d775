import { afterEach, describe, expect, it, vi } from 'vitest';
import { can, permissionTable, permissionText, togglePermission, type PermissionTable } from '@/features/staff/kit/permissions';
import { listPage, showingText } from '@/features/staff/kit/serverList';
import { pollOperation, resumableOperation } from '@/features/staff/kit/operations';
import { httpUrl } from '@/features/staff/kit';
import { offlineActionText, onlineOnly, rowActionError, sendWrite } from '@/features/staff/kit/writes';
import { chooseScope } from '@/features/staff/kit/scopes';

describe('the permission rule', () => {
  const franchiseViewer = { role_id: 6, issued_certificates: JSON.stringify({ 'franchise Admin': ['visible'] }) };
  it.each([
    ['role 6 may see franchise admins', franchiseViewer, 'franchise Admin', 'visible', true],
    ['role 6 may not add them', franchiseViewer, 'franchise Admin', 'add', false],
    ['role 6 may not update them', franchiseViewer, 'franchise Admin', 'update', false],
    ['role 6 may not delete them', franchiseViewer, 'franchise Admin', 'delete', false],
    ['role 6 gets nothing of another entity', franchiseViewer, 'courses', 'visible', false],
    ['role 1 holds everything', { role_id: 1 }, 'franchise Admin', 'delete', true],
    ['role 8 holds everything', { role_id: '8', issued_certificates: 'not json' }, 'courses', 'copy_links', true],
    ['role 7 with an unreadable table gets nothing', { role_id: 7, issued_certificates: 'not json' }, 'students', 'visible', false],
    ['role 7 with an array gets nothing', { role_id: 7, issued_certificates: '["visible"]' }, 'students', 'visible', false],
    ['a table already parsed is read too', { role_id: 7, issued_certificates: { students: ['report'] } }, 'students', 'report', true],
    ['a learner gets nothing', { role_id: 3, issued_certificates: { students: ['visible'] } }, 'students', 'visible', false],
    ['role 4 adds students: its list holds the students page', { role_id: 4 }, 'students', 'add', true],
    ['role 2 gets no switch of institutes: the institutes page is not in its list', { role_id: 2 }, 'institutes', 'active', false],
    ['role 4 gets no switch of institutes either', { role_id: 4 }, 'institutes', 'active', false],
    ['role 5 gets no switch of institutes either', { role_id: 5 }, 'institutes', 'active', false],
    ['role 5 deletes instructors: its list holds the instructors page', { role_id: 5 }, 'instructors', 'delete', true],
    ['role 2 gets nothing of instructors', { role_id: 2 }, 'instructors', 'visible', false],
    ['role 2 sees preparation-test results', { role_id: 2 }, 'placementPreparation', 'result', true],
    ['role 2 may not create preparation tests: the create page is not in its list', { role_id: '2' }, 'placementPreparation', 'add', false],
    ['role 2 may not edit preparation tests', { role_id: 2 }, 'placementPreparation', 'edit', false],
    ['role 4 may not delete preparation tests', { role_id: 4 }, 'placementPreparation', 'delete', false],
    ['role 2 updates online tests', { role_id: 2 }, 'onlineTest', 'update', true],
    ['role 5 adds online tests', { role_id: 5 }, 'onlineTest', 'add', true],
    ['role 5 gets nothing of the timetable', { role_id: 5 }, 'timetable', 'add', false],
    ['role 4 manages the divisions of its students', { role_id: 4 }, 'category split', 'visible', true],
    ['role 2 moves no batches: the transfer page is not in its list', { role_id: 2 }, 'move batch', 'visible', false],
    ['role 2 copies no course links: the courses page is not in its list', { role_id: 2 }, 'courses', 'copy_links', false],
    ['role 4 manages no 3D models: the page is in no list', { role_id: 4 }, 'manage_3d_models', 'visible', false],
    ['a table on role 2 grants nothing beyond its list', { role_id: 2, issued_certificates: { institutes: ['active'] } }, 'institutes', 'active', false],
    ['an employee with institutes "active" switches institutes', { role_id: 6, issued_certificates: { institutes: ['visible', 'active'] } }, 'institutes', 'active', true],
    ['a mixed table: update on institutes', { role_id: 7, issued_certificates: { institutes: ['visible', 'update'], instructors: ['visible', 'delete'] } }, 'institutes', 'update', true],
    ['a mixed table: no delete on institutes', { role_id: 7, issued_certificates: { institutes: ['visible', 'update'], instructors: ['visible', 'delete'] } }, 'institutes', 'delete', false],
    ['a mixed table: delete on instructors', { role_id: 7, issued_certificates: { institutes: ['visible', 'update'], instructors: ['visible', 'delete'] } }, 'instructors', 'delete', true],
    ['a mixed table: no update on instructors', { role_id: 7, issued_certificates: { institutes: ['visible', 'update'], instructors: ['visible', 'delete'] } }, 'instructors', 'update', false],
    ['role 100 with no table gets nothing', { role_id: 100 }, 'onlineTest', 'update', false],
    ['no user gets nothing', null, 'onlineTest', 'add', false],
  ] as const)('%s', (_name, user, entity, action, expected) => {
    expect(can(user, entity as never, action as never)).toBe(expected);
  });
});

describe('editing a permission table', () => {
  const full: PermissionTable = { courses: ['visible', 'add', 'upload', 'update', 'copy', 'delete', 'active', 'copy_links'], students: ['visible'] };
  it.each([
    ['unticking courses "visible" clears the entity', full, 'courses', 'visible', false, { students: ['visible'] }],
    ['ticking categories "update" ticks "visible"', {}, 'categories', 'update', true, { categories: ['visible', 'update'] }],
    ['unticking one action keeps the others', full, 'courses', 'upload', false, { ...full, courses: ['visible', 'add', 'update', 'copy', 'delete', 'active', 'copy_links'] }],
    ['an entity without "visible" gets none', {}, 'company', 'edit', true, { company: ['edit'] }],
    ['actions keep the listed order', { students: ['visible', 'delete'] }, 'students', 'promote', true, { students: ['visible', 'promote', 'delete'] }],
    ['entities the editor does not know stay', { legacy: ['x'] }, 'attendance', 'visible', true, { legacy: ['x'], attendance: ['visible'] }],
  ] as const)('%s', (_name, table, entity, action, on, expected) => {
    expect(togglePermission(table as PermissionTable, entity, action, on)).toEqual(expected);
  });

  it('saves the ticked actions per entity as JSON text, and reads it back', () => {
    const text = permissionText({ courses: ['visible'], students: [] });
    expect(JSON.parse(text)).toEqual({ courses: ['visible'] });
    expect(permissionTable(text)).toEqual({ courses: ['visible'] });
  });
});

describe('server lists', () => {
  it.each([
    ['the first page', 1, 10, 35, 'Showing 1 to 10 of 35 entries'],
    ['a partial last page', 4, 10, 35, 'Showing 31 to 35 of 35 entries'],
    ['a page of 20', 2, 20, 50, 'Showing 21 to 40 of 50 entries'],
    ['nothing', 1, 10, 0, 'Showing 0 to 0 of 0 entries'],
  ])('"Showing" on %s', (_name, page, size, total, text) => {
    expect(showingText(page, size, total)).toBe(text);
  });

  it.each([
    ['rows and total', { data: [{ id: 1 }], total: 9 }, [], 1, 9],
    ['a named total', { data: [{ id: 1 }], total_schools: '4' }, ['total_schools'], 1, 4],
    ['nested data', { data: { data: [{ id: 1 }, { id: 2 }], count: 7 } }, [], 2, 7],
    ['no total: the rows', { data: [{ id: 1 }, { id: 2 }] }, [], 2, 2],
    ['nonsense', 'oops', [], 0, 0],
  ] as const)('reads %s', (_name, body, keys, rows, total) => {
    const page = listPage(body, keys);
    expect([page.rows.length, page.total]).toEqual([rows, total]);
  });

  it('choosing a scope level clears the levels below it', () => {
    const scope = { school: '1', course: '2', semester: '3', division: '4', batch: '5' };
    expect(chooseScope(scope, 'course', '9')).toEqual({ school: '1', course: '9', semester: null, division: null, batch: null });
    expect(chooseScope(scope, 'batch', null)).toEqual({ ...scope, batch: null });
  });
});

describe('pollOperation', () => {
  afterEach(() => vi.useRealTimers());
  const replies = (...statuses: (string | Error)[]) => {
    const check = vi.fn(async () => {
      const s = statuses.shift() ?? 'running';
      if (s instanceof Error) throw s;
      return { status: s };
    });
    return check;
  };
  const run = (check: () => Promise<{ status: string }>) =>
    pollOperation({ check, statusOf: (r) => r.status, endStatuses: ['completed', 'failed'], intervalMs: 1000, timeLimitMs: 5000 });

  it('stops at an end status', async () => {
    vi.useFakeTimers();
    const check = replies('running', 'running', 'completed');
    const done = run(check);
    await vi.advanceTimersByTimeAsync(2000);
    expect(await done).toEqual({ status: 'ended', result: { status: 'completed' } });
    expect(check).toHaveBeenCalledTimes(3);
  });

  it('gives up at the time limit with the last reply', async () => {
    vi.useFakeTimers();
    const check = replies();
    const done = run(check);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await done).toEqual({ status: 'timeout', last: { status: 'running' } });
    expect(check).toHaveBeenCalledTimes(6);
  });

  it('ends on a failed request', async () => {
    vi.useFakeTimers();
    const error = new Error('502');
    const done = run(replies('running', error));
    await vi.advanceTimersByTimeAsync(1000);
    expect(await done).toEqual({ status: 'failed', error });
  });
});

describe('a resumable operation', () => {
  it.each([
    ['just saved', 0, true],
    ['exactly at its maximum age', 60_000, true],
    ['one millisecond older', 60_001, false],
    ['from the future (clock moved)', -1, false],
  ])('%s', (_name, age, kept) => {
    let now = 1_000_000;
    const op = resumableOperation<{ id: string }>('import', 60_000, localStorage, () => now);
    op.save({ id: 'op-1' });
    now += age;
    expect(op.load()).toEqual(kept ? { id: 'op-1' } : null);
    expect(localStorage.getItem(op.key) !== null).toBe(kept);
    op.clear();
  });

  it('an unreadable record is dropped', () => {
    const op = resumableOperation('bulk', 60_000);
    localStorage.setItem(op.key, '{broken');
    expect(op.load()).toBeNull();
    expect(localStorage.getItem(op.key)).toBeNull();
  });
});

describe('stored addresses', () => {
  it.each([
    ['javascript:alert(1)', null],
    [' JavaScript:alert(1)', null],
    ['data:text/html,<b>x</b>', null],
    ['/relative/page', null],
    ['//example.test/x', null],
    ['https://example.test/a?b=1', 'https://example.test/a?b=1'],
    ['http://example.test', 'http://example.test/'],
  ])('%s', (value, expected) => {
    expect(httpUrl(value)).toBe(expected);
  });
});

describe('writes while offline', () => {
  const queued = { __QUEUED_REQUEST__: true, message: 'Request queued for offline sync' };
  it('a write the cache layer queued is reported as waiting, not sent', async () => {
    expect(await sendWrite(() => Promise.reject(queued))).toEqual({ status: 'queued' });
    expect(await sendWrite(() => Promise.resolve(5))).toEqual({ status: 'sent', data: 5 });
    await expect(sendWrite(() => Promise.reject(new Error('500')))).rejects.toThrow('500');
  });

  it('an upload does not start offline', async () => {
    const notify = vi.fn();
    const upload = vi.fn(async () => 'sent');
    expect(await onlineOnly(upload, notify, { isOnline: () => false })).toBeUndefined();
    expect(upload).not.toHaveBeenCalled();
    expect(notify).toHaveBeenCalledWith('error', offlineActionText);
    expect(await onlineOnly(upload, notify, { isOnline: () => true })).toBe('sent');
  });

  it.each([
    ['the server message', { response: { status: 422, data: { message: 'Email already taken' } } }, 'Email already taken'],
    ['no message', { response: { status: 500, data: {} } }, 'Some error occured. Please try again later.'],
    ['no answer', new Error('Network Error'), 'Some error occured. Please try again later.'],
  ])('a failed row action shows %s', (_name, error, text) => {
    expect(rowActionError(error)).toBe(text);
  });
});
