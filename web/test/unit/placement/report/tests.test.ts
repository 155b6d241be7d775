// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  bucketModeFor, labelledPoints, readHistoryPage, readMyScores, retakeGains, retakeSummary, scoreBuckets, scoreOverTimeSummary,
  skillAreas, speedAndAccuracy, type Bucket, type MyScore,
} from '@/features/placement/report/tests/tests';

const score = (extra: Partial<MyScore>): MyScore => ({
  attachmentId: 'a1', topicId: 't1', topicName: 'Arrays', testName: 'Test 1', companyName: 'Acme', module: 'COMPANY',
  percentage: 50, accuracy: 70, answered: 10, durationSeconds: 300, attemptedAt: '2026-03-01T10:00:00', ...extra,
});

describe('reading the report rows', () => {
  it('reads my scores with EXAM as an exam and blanks as unknown', () => {
    const [row] = readMyScores({ data: [{ attachment_id: 7, topic_id: 3, topic_name: 'Sets', test_name: 'T', company_name: 'GATE', module: 'EXAM', percentage: '61.5', accuracy: '', answered: null, duration_seconds: 90, attempted_at: '' }] });
    expect(row).toEqual({
      attachmentId: '7', topicId: '3', topicName: 'Sets', testName: 'T', companyName: 'GATE', module: 'SUBJECT',
      percentage: 61.5, accuracy: null, answered: null, durationSeconds: 90, attemptedAt: null,
    });
  });

  it('reads a history page with its total and end reasons', () => {
    const page = readHistoryPage({ data: [{ attempt_id: 1, end_reason: 'time_up', given_time: 30 }, { attempt_id: 2, end_reason: 'other' }], total: 41 });
    expect(page.total).toBe(41);
    expect(page.rows.map((r) => [r.attemptId, r.endReason, r.givenMinutes])).toEqual([['1', 'TIME_UP', 30], ['2', null, null]]);
  });
});

describe('skill areas', () => {
  it('merges tags by trimmed lower case, weights by attempts and sorts best first', () => {
    const areas = skillAreas({
      data: [
        { topic_tag: ' data structures ', average_percentage: 80, total_attempts: 1, average_accuracy: 90 },
        { topic_tag: 'Data Structures', average_percentage: 40, total_attempts: 3, average_accuracy: null },
        { topic_tag: 'aptitude', average_percentage: 70, total_attempts: 2, average_accuracy: 60 },
        { topic_tag: '  ', average_percentage: 99, total_attempts: 9 },
      ],
    });
    expect(areas).toEqual([
      { skill: 'Aptitude', average: 70, accuracy: 60, tests: 2 },
      // (80×1 + 40×3) / 4; accuracy only from the row that has one
      { skill: 'Data Structures', average: 50, accuracy: 90, tests: 4 },
    ]);
  });
});

describe('retake gains', () => {
  const scores = [
    score({ attachmentId: 'x', percentage: 40, attemptedAt: '2026-03-01T10:00:00' }),
    score({ attachmentId: 'x', percentage: 70, attemptedAt: '2026-03-05T10:00:00' }),
    score({ attachmentId: 'x', percentage: 55, attemptedAt: '2026-03-03T10:00:00' }),
    score({ attachmentId: 'y', testName: 'Test 2', percentage: 80, attemptedAt: '2026-03-01T10:00:00' }),
    score({ attachmentId: 'y', testName: 'Test 2', percentage: 60, attemptedAt: '2026-03-02T10:00:00' }),
    score({ attachmentId: 'z', testName: 'Once', percentage: 90 }),
  ];

  it('takes the first and the latest score by time, only for tests taken twice or more', () => {
    expect(retakeGains(scores).map((r) => [r.testName, r.attempts, r.first, r.latest, r.gain])).toEqual([
      ['Test 1', 3, 40, 70, 30],
      ['Test 2', 2, 80, 60, -20],
    ]);
  });

  it.each<[string, number[], string]>([
    ['gains and a drop', [30, -20], 'Retakes raised 1 of your 2 retaken tests by 30 points on average. 1 went down: review the answers on the result page before trying again.'],
    ['a gain that rounds to 0 is not one', [0.4], "You've retaken 1 test, with no gain yet."],
    ['one point', [1, 0.6], 'Retakes raised 2 of your 2 retaken tests by 1 point on average.'],
  ])('summary: %s', (_, gains, text) => {
    const rows = gains.map((gain) => ({ testName: 't', topicName: '', companyName: '', attempts: 2, first: 0, latest: gain, gain }));
    expect(retakeSummary(rows)).toBe(text);
  });
});

describe('speed and accuracy', () => {
  it.each<[string, Partial<MyScore>]>([
    ['longer than 10,800 s', { durationSeconds: 10_801 }],
    ['no duration', { durationSeconds: 0 }],
    ['nothing answered', { answered: 0 }],
    ['unknown accuracy', { accuracy: null }],
  ])('leaves out an attempt with %s', (_, extra) => {
    expect(speedAndAccuracy([score(extra)]).rows).toEqual([]);
  });

  it('counts an attempt of exactly 10,800 s', () => {
    expect(speedAndAccuracy([score({ durationSeconds: 10_800, answered: 100 })]).rows[0].secondsPerQuestion).toBe(108);
  });

  it('uses the latest counted attempt of each test and pools a topic\'s tests', () => {
    const { rows } = speedAndAccuracy([
      score({ attachmentId: 'a', durationSeconds: 100, answered: 10, accuracy: 50, attemptedAt: '2026-03-01T10:00:00' }),
      score({ attachmentId: 'a', durationSeconds: 200, answered: 10, accuracy: 70, attemptedAt: '2026-03-02T10:00:00' }),
      score({ attachmentId: 'b', durationSeconds: 400, answered: 30, accuracy: 90, attemptedAt: '2026-03-01T10:00:00' }),
    ]);
    // (200 + 400) / (10 + 30) s; accuracy the mean of 70 and 90
    expect(rows).toEqual([expect.objectContaining({ topicId: 't1', secondsPerQuestion: 15, accuracy: 80, tests: 2 })]);
  });

  it('takes the median pace and puts a topic on each boundary on the quick or accurate side', () => {
    // paces 10, 20, 30, 40 s a question: the usual pace is 25
    const topic = (id: string, pace: number, accuracy: number) =>
      score({ attachmentId: id, topicId: id, topicName: id, durationSeconds: pace * 10, answered: 10, accuracy });
    const odd = speedAndAccuracy([topic('A', 10, 64.5), topic('B', 20, 64.4), topic('C', 30, 90)]);
    expect(odd.usualPace).toBe(20);
    expect(Object.fromEntries(odd.rows.map((r) => [r.topicId, r.group]))).toEqual({
      A: 'quick-accurate', // 64.5 rounds to 65
      B: 'quick-careless', // pace equal to the usual pace is quick
      C: 'accurate-slow',
    });
    const even = speedAndAccuracy([topic('A', 10, 90), topic('B', 20, 90), topic('C', 30, 10), topic('D', 40, 90)]);
    expect(even.usualPace).toBe(25);
    expect(even.rows.map((r) => [r.topicId, r.group])).toEqual([
      ['D', 'accurate-slow'],
      ['C', 'slow-unsure'],
      ['B', 'quick-accurate'],
      ['A', 'quick-accurate'],
    ]);
  });

  it('has no usual pace without counted attempts', () => {
    expect(speedAndAccuracy([]).usualPace).toBeNull();
  });
});

describe('score over time', () => {
  const now = new Date(2026, 2, 31, 12, 0); // Tuesday 31 March 2026, local time
  const daysAgo = (d: number) => new Date(now.getTime() - d * 86_400_000).toISOString();

  it.each<[number, string]>([
    [29, 'daily'],
    [30, 'weekly'],
    [83, 'weekly'],
    [84, 'monthly'],
  ])('the oldest attempt %i days old gives %s buckets', (age, mode) => {
    expect(bucketModeFor([score({ attemptedAt: daysAgo(1) }), score({ attemptedAt: daysAgo(age) })], now)).toBe(mode);
  });

  it('weeks start on Monday and end with the current week', () => {
    const buckets = scoreBuckets([], 'weekly', now);
    expect(buckets).toHaveLength(12);
    expect(buckets.every((b) => b.start.getDay() === 1)).toBe(true);
    expect(buckets[11].label).toBe('Week of 30 Mar 2026');
    expect(buckets[0].label).toBe('Week of 12 Jan 2026');
    expect(buckets[11].end.getTime() + 1).toBe(new Date(2026, 3, 6).getTime());
  });

  it.each<['daily' | 'monthly', number, string, string]>([
    ['daily', 30, '2 Mar 2026', '31 Mar 2026'],
    ['monthly', 12, 'Apr 2025', 'Mar 2026'],
  ])('%s buckets: %i of them, from %s to %s', (mode, count, first, last) => {
    const b = scoreBuckets([], mode, now);
    expect([b.length, b[0].label, b[b.length - 1].label]).toEqual([count, first, last]);
  });

  it('averages the latest score of every test taken up to each bucket end and counts attempts inside it', () => {
    const buckets = scoreBuckets(
      [
        score({ attachmentId: 'a', percentage: 40, attemptedAt: new Date(2026, 2, 3, 9).toISOString() }),
        score({ attachmentId: 'b', percentage: 80, attemptedAt: new Date(2026, 2, 11, 9).toISOString() }),
        score({ attachmentId: 'a', percentage: 60, attemptedAt: new Date(2026, 2, 12, 9).toISOString() }),
      ],
      'weekly',
      now,
    );
    const pick = (label: string) => buckets.find((b) => b.label === label) as Bucket;
    expect(pick('Week of 23 Feb 2026')).toMatchObject({ value: null, tests: 0, attempts: 0 });
    expect(pick('Week of 2 Mar 2026')).toMatchObject({ value: 40, tests: 1, attempts: 1 });
    expect(pick('Week of 9 Mar 2026')).toMatchObject({ value: 70, tests: 2, attempts: 2 });
    expect(pick('Week of 30 Mar 2026')).toMatchObject({ value: 70, tests: 2, attempts: 0 });
    expect(scoreOverTimeSummary(buckets, 'weekly')).toBe(
      'Over the last 12 weeks you finished 3 test attempts. Your test average is 70, up 30 points from 40 (Week of 2 Mar 2026).',
    );
  });

  const bucket = (value: number | null, attempts: number): Bucket => ({ label: '', start: new Date(0), end: new Date(0), value, tests: 1, attempts });
  it.each<[string, Bucket[], number[]]>([
    ['at most 12 with a value: all of them', [bucket(null, 0), bucket(50, 1), bucket(60, 0)], [1, 2]],
    ['more than 12: those with attempts and the last', [...Array.from({ length: 14 }, (_, i) => bucket(50, i % 5 === 0 ? 1 : 0))], [0, 5, 10, 13]],
    ['more than 12 with attempts: only the last', [...Array.from({ length: 20 }, () => bucket(50, 1))], [19]],
  ])('data labels, %s', (_, buckets, labelled) => {
    expect(labelledPoints(buckets)).toEqual(labelled);
  });
});
