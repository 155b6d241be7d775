// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { boardState, changedStudents, recordAction, serverCounts, type Marking } from '@/features/lectures/board';
import type { LectureSummary } from '@/lib/results/attendanceStorage';

const summary = (status: 'pending' | 'failed', total = 2): LectureSummary => ({ lecture_id: 'L', total, present: 1, absent: total - 1, status, updated_at: 1 });
const onServer = { attendence: [{ is_present: 1 }, { is_present: 0 }, { is_present: true }] };
const none = { attendence: [] };

describe('a lecture\'s state on the board', () => {
  it.each([
    ['marks on the server only', onServer, undefined, false, 'marked'],
    ['no marks anywhere', none, undefined, false, 'unmarked'],
    ['marks waiting on this computer', none, summary('pending'), false, 'waiting'],
    ['marks waiting while an upload runs', none, summary('pending'), true, 'queued'],
    ['marks set aside', none, summary('failed'), true, 'failed'],
    // marks made here are newer than the server's
    ['server marks and newer local ones', onServer, summary('pending'), false, 'waiting'],
    ['server marks and set-aside local ones', onServer, summary('failed'), false, 'failed'],
  ] as const)('%s', (_, lecture, local, uploading, expected) => {
    expect(boardState(lecture, local, uploading)).toBe(expected);
  });

  it('counts the server\'s present and absent marks', () => {
    expect(serverCounts(onServer)).toEqual({ present: 2, absent: 1 });
  });
});

describe('the changes to save', () => {
  const m = (present: boolean | null, reason = ''): Marking => ({ present, reason });
  it.each([
    ['nothing touched', [[1, m(true)]], [[1, m(true)]], []],
    ['unmarked left unmarked', [[1, m(null)]], [[1, m(null)]], []],
    ['newly marked', [[1, m(null)]], [[1, m(false)]], [1]],
    ['flipped', [[1, m(true)], [2, m(false)]], [[1, m(false)], [2, m(false)]], [1]],
    ['a new reason', [[1, m(false)]], [[1, m(false, 'ill')]], [1]],
    ['a reason typed and cleared', [[1, m(false)]], [[1, m(false, ' ')]], []],
    ['a reason left on a present mark', [[1, m(true)]], [[1, m(true, 'ill')]], []],
  ] as const)('%s', (_, start, now, expected) => {
    expect(changedStudents(new Map(start as never), new Map(now as never))).toEqual(expected);
  });
});

describe('the action of a lecture in "Attendance Records"', () => {
  const now = Date.parse('2025-06-02T12:00:00Z');
  const past = '2025-06-02T09:00:00Z';
  const later = '2025-06-03T09:00:00Z';
  const teacher = { role_id: 2, sub_role_id: 2, user_id: 202 };
  const lecture = (start: string, marks: unknown[], instructor: unknown = 202, sub: unknown = null) => ({ start, attendence: marks, instructor_id: instructor, sub_instructor_id: sub });
  it.each([
    ['own lecture, begun, unmarked', lecture(past, []), teacher, 'Mark'],
    ['own lecture, begun, marked', lecture(past, [{ is_present: 1 }]), teacher, 'Edit'],
    ['own lecture as the substitute (id as text)', lecture(past, [], 7, '202'), teacher, 'Mark'],
    ['own lecture still to come', lecture(later, []), teacher, 'View'],
    ['another instructor\'s lecture', lecture(past, [], 203), teacher, 'View'],
    ['an instructor who does not mark attendance', lecture(past, []), { ...teacher, sub_role_id: 1 }, 'View'],
    ['an administrator', lecture(past, [], 1), { role_id: 1, user_id: 1 }, 'View'],
    ['a lecture without an instructor and a user without an id', lecture(past, [], undefined), { role_id: 2, sub_role_id: 0 }, 'View'],
  ] as const)('%s: %s', (_, l, user, action) => expect(recordAction(l, user, now)).toBe(action));
});
