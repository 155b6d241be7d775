// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  entryAccuracy, entryScore, groupRounds, isFullTest, latestPerTest, pointsToStrongText, salaryText, topicMastery,
} from '@/features/placement/catalogue';
import { arrangeMyTests, groupAttempts, triesText } from '@/features/placement/myTests';

describe('salary', () => {
  it.each([
    ['same min and max', 6, 6, '₹6 LPA'],
    ['both', 4.5, 8, '₹4.5–8 LPA'],
    ['min with no max', 12, null, '₹12+ LPA'],
    ['min with max 0', '12', 0, '₹12+ LPA'],
    ['max only', null, 20, 'Up to ₹20 LPA'],
    ['max with min 0', 0, '20', 'Up to ₹20 LPA'],
    ['none', null, undefined, null],
    ['unreadable', 'n/a', '', null],
  ])('%s', (_, min, max, shown) => {
    expect(salaryText(min, max)).toBe(shown);
  });
});

describe('entry score and accuracy', () => {
  it.each([
    ['no tests on offer', { total_attachments: 0, user_attempted_attachments: 0, total_percentage: 0 }, null],
    ['none taken', { total_attachments: 4, user_attempted_attachments: 0, total_percentage: 0 }, null],
    ['untaken tests count as 0', { total_attachments: 4, user_attempted_attachments: 2, total_percentage: 150 }, 37.5],
    ['above 100 capped', { total_attachments: 2, user_attempted_attachments: 2, total_percentage: 260 }, 100],
    ['text numbers', { total_attachments: '5', user_attempted_attachments: '1', total_percentage: '80' }, 16],
    ['no stats', undefined, null],
  ])('score: %s', (_, stats, score) => {
    expect(entryScore(stats)).toBe(score);
  });

  it.each([
    ['test_accuracy_count preferred', { test_accuracy: 180, test_accuracy_count: 3, total_accuracy: 10, accuracy_count: 1 }, 60],
    ['else total_accuracy by accuracy_count', { total_accuracy: 150, accuracy_count: 2, user_attempted_attachments: 5 }, 75],
    ['else by the tests taken', { total_accuracy: 150, user_attempted_attachments: 3 }, 50],
    ['a zero test count falls back', { test_accuracy: 0, test_accuracy_count: 0, total_accuracy: 90, accuracy_count: 1 }, 90],
    ['nothing to divide by', { total_accuracy: 150 }, null],
    ['no accuracy at all', { user_attempted_attachments: 3 }, null],
  ])('accuracy: %s', (_, stats, accuracy) => {
    expect(entryAccuracy(stats)).toBe(accuracy);
  });
});

describe('points to Strong', () => {
  it.each([
    [64.4, '1 point to Strong'],
    [64.5, 'Strong'],
    [63, '2 points to Strong'],
    [0, '65 points to Strong'],
    [100, 'Strong'],
  ])('%s → %s', (score, shown) => {
    expect(pointsToStrongText(score)).toBe(shown);
  });
});

describe('tests and rounds', () => {
  it.each([
    ['Full Test', true],
    [' full  test ', true],
    ['FULLTEST', true],
    ['Full test 2', false],
    ['Fulltests', false],
  ])('"%s" is a full test: %s', (name, yes) => {
    expect(isFullTest(name)).toBe(yes);
  });

  it('groups rows by round, keeps each sub-category once and follows the round links', () => {
    const rows = [
      { cr_id: 2, cr_name: 'Coding', cr_round_type: 'CODING', cr_prev_round_id: 1, cr_next_round_id: null, crsc_id: 21 },
      { cr_id: 1, cr_name: 'Aptitude', cr_round_type: 'MCQ', cr_prev_round_id: null, cr_next_round_id: 2, crsc_id: 11 },
      { cr_id: 1, cr_name: 'Aptitude', cr_round_type: 'MCQ', cr_prev_round_id: null, cr_next_round_id: 2, crsc_id: 12 },
      { cr_id: 1, cr_name: 'Aptitude', cr_round_type: 'MCQ', crsc_id: 12 },
      { cr_id: 3, cr_name: 'HR', cr_round_type: 'INTERVIEW', cr_prev_round_id: 99, crsc_id: null },
    ];
    const rounds = groupRounds(rows);
    expect(rounds.map((r) => [r.name, r.type, r.subCategories.map((s) => s.crsc_id)])).toEqual([
      ['Aptitude', 'MCQ', [11, 12]],
      ['Coding', 'CODING', [21]],
      // a link to a round that is not there: kept, after the chain
      ['HR', 'INTERVIEW', []],
    ]);
  });

  it('a circular chain still yields every round once', () => {
    const rows = [
      { cr_id: 1, cr_prev_round_id: 2, cr_next_round_id: 2 },
      { cr_id: 2, cr_prev_round_id: 1, cr_next_round_id: 1 },
    ];
    expect(groupRounds(rows).map((r) => r.id)).toEqual(['1', '2']);
  });

  it('only the latest score of each test counts', () => {
    const latest = latestPerTest([
      { ctaa_topic_attachment_id: 5, ctaa_percentage: 90, ctaa_created_at: '2025-03-01T10:00:00Z' },
      { ctaa_topic_attachment_id: 5, ctaa_percentage: 40, ctaa_created_at: '2025-03-02T10:00:00Z' },
      { ctaa_topic_attachment_id: 6, ctaa_percentage: 70, ctaa_id: 1 },
      { ctaa_topic_attachment_id: 6, ctaa_percentage: 20, ctaa_id: 2 },
    ]);
    expect([latest.get('5')?.ctaa_percentage, latest.get('6')?.ctaa_percentage]).toEqual([40, 20]);
    expect(topicMastery(['5', '6', '7'], latest)).toBe(30);
    expect(topicMastery(['7'], latest)).toBeNull();
  });
});

describe('my tests', () => {
  const at = (day: number) => `2025-04-${String(day).padStart(2, '0')}T09:00:00Z`;
  const rows = [
    { attempt_id: 1, attachment_id: 'a', percentage: 30, started_at: at(1), ended_at: at(1) },
    { attempt_id: 2, attachment_id: 'a', percentage: 70, started_at: at(3), ended_at: at(3), end_reason: 'TIME_UP' },
    { attempt_id: 3, attachment_id: 'b', percentage: 50, started_at: at(2), ended_at: at(2) },
    { attempt_id: 4, attachment_id: 'c', percentage: null, started_at: at(4), ended_at: null },
  ];
  const tests = groupAttempts(rows);

  it('one row per test, the latest attempt in front with its tries and best', () => {
    const a = tests.find((t) => t.key === 'a')!;
    expect([a.latest.attempt_id, a.score, a.tries, a.best, a.timeRanOut, triesText(a)]).toEqual([2, 70, 2, 70, true, '2 tries · best 70%']);
    const c = tests.find((t) => t.key === 'c')!;
    expect([c.finished, c.score, triesText(c)]).toEqual([false, null, null]);
  });

  it.each([
    ['latest', null, ['c', 'a', 'b']],
    ['oldest', null, ['b', 'a', 'c']],
    ['highest', null, ['a', 'b', 'c']],
    ['lowest', null, ['b', 'a', 'c']],
    ['latest', 'okay', ['b']],
    ['latest', 'weak', []],
  ] as const)('sorted %s, band %s', (sort, band, keys) => {
    expect(arrangeMyTests(tests, sort, band).map((t) => t.key)).toEqual(keys);
  });
});
