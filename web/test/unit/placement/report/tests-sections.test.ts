// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  areaOf, campusComparison, entrySummary, sortEntries, targetAdvice, testSummary, testTotals, topicMap, vsCampusText,
  type EntryAverage, type MyScore, type TopicScore,
} from '@/features/placement/report/tests/tests';

const topic = (name: string, mastery: number, extra: Partial<TopicScore> = {}): TopicScore => ({
  topic_id: name, topic_name: name, company_id: '1', company_name: 'Acme', module: 'COMPANY', mastery, attempts: 1, last_attempted_at: null, ...extra,
});
const entry = (name: string, average: number, testsTaken = 1, extra: Partial<EntryAverage> = {}): EntryAverage => ({
  companyId: name, name, module: 'COMPANY', average, testsTaken, testsOnOffer: 5, ...extra,
});
const score = (id: string, percentage: number | null, accuracy: number | null, answered: number, at: string): MyScore => ({
  attachmentId: id, topicId: 't', topicName: 'T', testName: id, companyName: 'Acme', module: 'COMPANY',
  percentage, accuracy, answered, durationSeconds: 60, attemptedAt: at,
});

describe('the area filter', () => {
  it.each([['SUBJECT', 'SUBJECT'], ['EXAM', 'SUBJECT'], ['role', 'ROLE'], ['ALL', null], [null, null], ['nonsense', null]])('%s reads as %s', (raw, area) => {
    expect(areaOf(raw)).toBe(area);
  });
});

describe('totals and the summary', () => {
  it('counts the latest score of each test and weighs accuracy by answers', () => {
    const totals = testTotals(
      [score('a', 40, 50, 10, '2026-03-01'), score('a', 60, 90, 30, '2026-03-02'), score('b', 90, 40, 10, '2026-03-01'), score('c', null, null, 0, '2026-03-01')],
      [topic('X', 64.5), topic('Y', 30)],
    );
    expect(totals).toEqual({ average: 75, tests: 2, accuracy: 77.5, strongTopics: 1, topics: 2 });
  });

  it.each<[string, TopicScore[], string]>([
    ['best Strong and weakest not', [topic('Arrays', 80), topic('Trees', 40)], 'Your test average is 60 across 1 test. You\'re strongest in Arrays (80). Work on Trees (40) next.'],
    ['one topic below Strong names nothing', [topic('Arrays', 50)], 'Your test average is 60 across 1 test.'],
    ['every topic Strong', [topic('Arrays', 80), topic('Trees', 70)], 'Your test average is 60 across 1 test. You\'re strongest in Arrays (80).'],
  ])('%s', (_, topics, text) => {
    expect(testSummary(testTotals([score('a', 60, 70, 5, '2026-03-01')], topics), topics)).toBe(text);
  });

  it('without a finished test', () => {
    expect(testSummary(testTotals([], []), [])).toBe("You haven't finished a test yet. Take one from the Overview and this report fills in.");
  });
});

describe('by company, role and exam', () => {
  const rows = [entry('Beta', 50, 3), entry('Acme', 50, 1), entry('Core', 80, 3), entry('Delta', 30, 5)];
  it.each<[Parameters<typeof sortEntries>[1], string[]]>([
    ['best', ['Core', 'Acme', 'Beta', 'Delta']],
    ['weakest', ['Delta', 'Acme', 'Beta', 'Core']],
    ['tests', ['Delta', 'Core', 'Beta', 'Acme']],
    ['name', ['Acme', 'Beta', 'Core', 'Delta']],
  ])('sort %s', (sort, names) => {
    expect(sortEntries(rows, sort).map((r) => r.name)).toEqual(names);
  });

  it('searches names ignoring case and sums up', () => {
    expect(sortEntries(rows, 'name', ' EL ').map((r) => r.name)).toEqual(['Delta']);
    expect(entrySummary(rows)).toBe('1 of 4 at Strong. Best: Core (80); lowest: Delta (30).');
  });
});

describe('topic map and the campus', () => {
  const topics = [
    topic('Arrays', 40, { attempts: 3 }),
    topic('Trees', 80, { attempts: 1 }),
    topic('Algebra', 70, { company_id: '9', company_name: 'GATE', module: 'SUBJECT' }),
    topic('SQL', 55, { company_id: '5', company_name: 'Analyst', module: 'ROLE' }),
  ];
  const campus = [
    { topicId: 'Arrays', average: 50, students: 3 },
    { topicId: 'Trees', average: 79.6, students: 2 },
    { topicId: 'SQL', average: 20, students: 1 },
    { topicId: 'Algebra', average: 60, students: 2 },
  ];

  it('groups entries by area with attempts-weighted mastery, comparing only topics more than one student took', () => {
    const map = topicMap(topics, campus, 'weakest');
    expect(map.map((g) => [g.area, g.entries.map((e) => [e.name, e.mastery])])).toEqual([
      ['COMPANY', [['Acme', 50]]],
      ['ROLE', [['Analyst', 55]]],
      ['SUBJECT', [['GATE', 70]]],
    ]);
    const vs = Object.fromEntries(map.flatMap((g) => g.entries.flatMap((e) => e.topics.map((t) => [t.topic_name, vsCampusText(t.vsCampus)]))));
    expect(vs).toEqual({ Arrays: '-10 vs campus', Trees: 'Level with campus', SQL: null, Algebra: '+10 vs campus' });
  });

  it('leads and trails by rounded difference', () => {
    expect(campusComparison(topics, campus)).toEqual({ lead: [{ topic: 'Algebra', diff: 10 }], trail: [{ topic: 'Arrays', diff: -10 }] });
  });
});

describe('target advice', () => {
  it.each<[string, number, number, TopicScore[], string]>([
    ['nothing taken', 0, 4, [], 'Take your first test here.'],
    ['a weak topic', 2, 4, [topic('Arrays', 80), topic('Trees', 64.4)], 'Work on Trees'],
    ['all Strong, more on offer', 2, 4, [topic('Arrays', 80)], 'Every topic you tried is Strong. Try the rest.'],
    ['everything done', 4, 4, [topic('Arrays', 64.5)], 'Every test taken, and every topic Strong.'],
  ])('%s', (_, taken, offered, topics, text) => {
    expect(targetAdvice(taken, offered, topics)).toBe(text);
  });
});
