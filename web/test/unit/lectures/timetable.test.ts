// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { checkLecture, endsOnValue, lectureBody, mayChange, seriesQuery, texts, type LectureFormValues } from '@/features/lectures/timetable';

const n = (id: string | null, name = `n${id}`) => ({ id, name });
const at = (iso: string) => new Date(iso);
const form = (o: Partial<LectureFormValues> = {}): LectureFormValues => ({
  school: n('11'), course: n('5'), semester: n('41'), division: n('7'), batch: n(null), subject: n('90', 'Algebra'),
  instructor: n('202'), substitute: n(null), start: at('2025-06-02T09:00:00Z'), end: at('2025-06-02T10:00:00Z'),
  description: 'Chapter 1', cloning: false, frequency: 'DAILY', endsOn: null, forever: false, ...o,
});

describe('the lecture form checks', () => {
  it.each([
    ['a full form', {}, null],
    ['30 minutes', { end: at('2025-06-02T09:30:00Z') }, null],
    ['29 minutes', { end: at('2025-06-02T09:29:00Z') }, texts.tooShort],
    ['end before start', { end: at('2025-06-02T08:00:00Z') }, texts.endBeforeStart],
    ['end equal to start', { end: at('2025-06-02T09:00:00Z') }, texts.endBeforeStart],
    ['no division', { division: n(null) }, texts.fillAll],
    ['no description', { description: '  ' }, texts.fillAll],
    ['no instructor', { instructor: n(null) }, texts.instructor],
    ['an unreadable start', { start: new Date('nope') }, texts.badDate],
    ['cloning without an end', { cloning: true }, texts.cloneEnd],
    ['cloning forever', { cloning: true, forever: true }, null],
    // the first failing check is the one reported
    ['short and no instructor', { instructor: n(null), end: at('2025-06-02T09:10:00Z') }, texts.instructor],
  ] as const)('%s', (_, o, expected) => {
    expect(checkLecture(form(o as Partial<LectureFormValues>))).toBe(expected);
  });

  it('measures the real instants across a change of clock', () => {
    // 01:45 before and 01:10 after a clock that went back an hour: 25 real minutes
    expect(checkLecture(form({ start: at('2025-10-26T00:45:00Z'), end: at('2025-10-26T01:10:00Z') }))).toBe(texts.tooShort);
  });
});

describe('"Ends On" and the frequency sent', () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it('is the local calendar day, never the UTC one', () => {
    process.env.TZ = 'Asia/Kolkata';
    // midnight of 30 June at +5:30 is still 29 June in UTC
    const picked = new Date(2025, 5, 30);
    expect(picked.toISOString().slice(0, 10)).toBe('2025-06-29');
    expect(endsOnValue(picked, false)).toBe(20250630);
  });

  it.each([
    ['not cloning', { cloning: false, frequency: 'MONTHLY' }, 'WEEKLY', 0],
    ['cloning forever', { cloning: true, frequency: 'BI_WEEKLY', forever: true, endsOn: new Date(2025, 5, 30) }, 'BI_WEEKLY', 0],
    ['cloning until a day', { cloning: true, frequency: 'DAILY', endsOn: new Date(2025, 11, 1) }, 'DAILY', 20251201],
  ] as const)('%s', (_, o, interval, expiration) => {
    const body = lectureBody(form(o as Partial<LectureFormValues>));
    expect([body.clone_interval, body.clone_expiration, body.clone_lecture]).toEqual([interval, expiration, o.cloning]);
  });
});

describe('series queries and who may change a lecture', () => {
  const series = { id: 'L1', reference_id: 'R9' };
  it.each([
    ['PATCH', series, 'one', 'id=L1'],
    ['PATCH', series, 'future', 'id=L1&update_all=true&reference_id=R9'],
    ['DELETE', series, 'one', 'id=L1'],
    ['DELETE', series, 'future', 'id=L1&reference_id=R9&update_all=true'],
    ['DELETE', { id: 'L2', reference_id: null }, 'future', 'id=L2'],
  ] as const)('%s %o %s', (method, l, choice, expected) => {
    expect(seriesQuery(method, l, choice)).toBe(expected);
  });

  it.each([
    ['an instructor, own lecture', { role_id: 2, user_id: 202 }, 202, true],
    ['an instructor, another\'s lecture', { role_id: 2, user_id: 202 }, 201, false],
    ['an instructor, no instructor on the lecture', { role_id: 2, user_id: 202 }, null, false],
    ['an administrator', { role_id: 1, user_id: 101 }, 201, true],
    ['an employee without the right', { role_id: 6, user_id: 601, issued_certificates: '{"timetable":["visible"]}' }, 201, false],
    ['an employee with the right', { role_id: 6, user_id: 601, issued_certificates: '{"timetable":["visible","edit"]}' }, 201, true],
  ])('%s', (_, user, instructor, expected) => {
    expect(mayChange(user, { instructor_id: instructor }, 'edit')).toBe(expected);
  });
});
