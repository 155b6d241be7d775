import { describe, expect, it } from 'vitest';
import {
  alwaysOpen, attemptStatus, filterHackathons, hackathonState, readAttempts, readHackathon, readStartReply, scheduleLines,
} from '@/features/hackathons';
import { problemQuery, readTopicTags, categoriesOf, showingText, solvedShareText, solvedText } from '@/features/practice';

const start = '2025-03-05T10:00:00Z';
const end = '2025-03-05T12:00:00Z';
const at = (iso: string) => Date.parse(iso);

describe('contest state', () => {
  it.each([
    ['before the start', start, end, '2025-03-05T09:59:00Z', 'Upcoming'],
    ['between the times', start, end, '2025-03-05T11:00:00Z', 'Ongoing'],
    ['after the end', start, end, '2025-03-05T12:01:00Z', 'Ended'],
    ['start only, before it', start, '', '2025-03-05T09:00:00Z', 'Upcoming'],
    ['start only, long after it', start, '', '2030-01-01T00:00:00Z', 'Ongoing'],
    ['end only, before it', '', end, '2020-01-01T00:00:00Z', 'Ongoing'],
    ['end only, after it', '', end, '2025-03-06T00:00:00Z', 'Ended'],
    ['both empty', '', '', '2025-03-05T11:00:00Z', 'Ongoing'],
    ['an unparsable start sets no bound', 'soon', end, '2025-03-05T09:00:00Z', 'Ongoing'],
    ['an unparsable end sets no bound', start, 'never', '2031-03-05T09:00:00Z', 'Ongoing'],
  ])('%s → %s', (_, s, e, now, state) => {
    const h = readHackathon({ id: 1, start_time: s, end_time: e });
    expect(hackathonState(h, at(now))).toBe(state);
  });

  it('a contest without readable times is always open and says so', () => {
    for (const [s, e] of [['', ''], [null, undefined], ['soon', 'never']]) {
      const h = readHackathon({ id: 1, start_time: s, end_time: e });
      expect(alwaysOpen(h)).toBe(true);
      expect(scheduleLines(h)).toEqual(['Always open · no deadline']);
    }
    const timed = readHackathon({ id: 1, start_time: start, end_time: '' });
    expect(alwaysOpen(timed)).toBe(false);
    expect(scheduleLines(timed)).toHaveLength(1);
    expect(scheduleLines(timed)[0]).toMatch(/^Starts 5 Mar 2025 /);
    expect(scheduleLines(readHackathon({ id: 1, start_time: start, end_time: end })).map((l) => l.split(' ')[0])).toEqual(['Starts', 'Ends']);
  });
});

describe('problem lists given as JSON text', () => {
  it.each([
    ['an array', '[4, 5]', '["A", "B"]', [4, 5], ['A', 'B'], true],
    ['arrays as they are', [4], ['A'], [4], ['A'], true],
    ['empty text', '', '  ', [], [], true],
    ['broken JSON', '[4, 5', '{"a"', [], [], false],
    ['JSON that is not an array', '{"id": 4}', '"A"', [], [], false],
    ['a number instead of text', 4, 7, [], [], false],
    ['one list broken', '[4]', 'nope', [4], [], false],
  ])('%s', (_, questions, names, ids, list, readable) => {
    const h = readHackathon({ id: 9, questions, question_list: names });
    expect(h.questions).toEqual(ids);
    expect(h.question_list).toEqual(list);
    expect(h.problemsReadable).toBe(readable);
  });
});

describe('the learner\'s attempt', () => {
  it.each([
    [{}, 'none'],
    [{ status: 'ACTIVE' }, 'none'],
    [{ user_status: 'STARTED' }, 'started'],
    [{ attempt_status: 'ended' }, 'ended'],
    [{ attempted: 1 }, 'started'],
    [{ attempted: 0 }, 'none'],
    [{ attachment_id: 'A7' }, 'started'],
  ])('%j → %s', (raw, status) => expect(attemptStatus(readHackathon({ id: 1, ...raw }))).toBe(status));

  it('"Only Attempted" keeps the started ones; the name search is case-blind', () => {
    const list = [
      readHackathon({ id: 1, name: 'Spring Sprint', attempted: true }),
      readHackathon({ id: 2, name: 'Winter Cup' }),
      readHackathon({ id: 3, name: 'Sprint Finals', start_time: '2099-01-01T00:00:00Z' }),
    ];
    const now = at('2025-03-05T11:00:00Z');
    const ids = (f: Parameters<typeof filterHackathons>[1]) => filterHackathons(list, f).map((h) => h.id);
    const attempted = (h: (typeof list)[number]) => attemptStatus(h) !== 'none';
    expect(ids({ filter: 'Only Attempted', search: '', now, attempted })).toEqual([1]);
    expect(ids({ filter: 'Only Attempted', search: '', now })).toEqual([]);
    expect(ids({ filter: 'All', search: 'SPRINT', now })).toEqual([1, 3]);
    expect(ids({ filter: 'Upcoming', search: '', now })).toEqual([3]);
    expect(ids({ filter: 'Ongoing', search: 'sprint', now })).toEqual([1]);
  });

  it.each([
    [{ message: 'Started', data: { attachment_id: 81 } }, '81', 'Started'],
    [{ message: 'Resumed', attachment_id: 'A9' }, 'A9', 'Resumed'],
    [{ data: 'A3' }, 'A3', ''],
    [{ message: 'Attempts used up' }, null, 'Attempts used up'],
    [null, null, ''],
  ])('start reply %j', (body, id, message) => expect(readStartReply(body)).toEqual({ attachmentId: id, message }));

  it('reads the attempts of the details reply, one record or a list, skipping rows without an id', () => {
    expect(readAttempts({ Data: [{ attachment_id: 'A1', flag: 'ENDED', created_at: start }, { name: 'no id' }], attempted_count: 1 }).map((a) => [a.attachmentId, a.status, a.startedAt])).toEqual([['A1', 'ended', start]]);
    expect(readAttempts({ data: { attempt_id: 5 } }).map((a) => [a.attachmentId, a.status])).toEqual([['5', 'started']]);
    expect(readAttempts({ message: 'none' })).toEqual([]);
  });
});

describe('the problem list', () => {
  it.each([
    [0, 0, 0, 'Showing 0 of 0 problems', '0 solved', '0% solved'],
    [0, 0, 3, 'Showing 0 of 0 problems', '3 solved', '0% solved'],
    [20, 40, 0, 'Showing 20 of 40 problems', '0 solved', '0% solved'],
    [20, 40, 13, 'Showing 20 of 40 problems', '13 solved', '33% solved'],
    [3, 3, 9, 'Showing 3 of 3 problems', '9 solved', '100% solved'],
  ])('%i of %i shown, %i solved', (shown, total, solved, showing, solvedLine, share) => {
    expect(showingText(shown, total)).toBe(showing);
    expect(solvedText(solved)).toBe(solvedLine);
    expect(solvedShareText(solved, total)).toBe(share);
  });

  it('sends only the filters that are set', () => {
    expect(problemQuery({ page: 1 })).toEqual({ page: 1, limit: 20 });
    expect(problemQuery({ page: 2, name: '  two sum ', difficulty: 'EASY', tags: ['3', '8'], school: '11' })).toEqual({
      page: 2, limit: 20, name: 'two sum', difficulty: 'EASY', tags: '3,8', school_id: '11',
    });
  });

  it('groups the topic tags into the categories they fall in', () => {
    const tags = readTopicTags({ tags: [{ tag_id: 1, tag: 'Array' }, { id: 2, tag: 'matrix' }, { tag_id: 3, tag: 'Stack' }, { tag_id: 4, tag: 'Google' }, { tag: 'no id' }] });
    expect(tags.map((t) => t.id)).toEqual(['1', '2', '3', '4']);
    expect(categoriesOf(tags)).toEqual([
      { name: 'Arrays & Matrix', tagIds: ['1', '2'] },
      { name: 'Stack & Queue', tagIds: ['3'] },
    ]);
  });
});
