// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { continueCard, firstName, lastAttemptText, streakWeek, topicsCard } from '@/features/courses/dashboard';
import type { DashboardRecord, TreeNode } from '@/features/courses/records';

describe('streak week', () => {
  // Wednesday 3 June 2026: the week runs from Monday 1 June to Sunday 7 June
  const today = new Date(2026, 5, 3, 15, 30);

  it('marks login days of this month up to today, later days upcoming, today outlined', () => {
    const week = streakWeek(today, ['2026-06-01', 3, '2026-06-05']);
    expect(week.map((d) => [d.label, d.date, d.state, d.today])).toEqual([
      ['Mon', 1, 'active', false],
      ['Tue', 2, 'inactive', false],
      ['Wed', 3, 'active', true],
      ['Thu', 4, 'upcoming', false],
      ['Fri', 5, 'upcoming', false],
      ['Sat', 6, 'upcoming', false],
      ['Sun', 7, 'upcoming', false],
    ]);
  });

  it('never lights a day of last month, even when its number was a login day this month', () => {
    // Thursday 2 July 2026: the week starts on Monday 29 June
    const week = streakWeek(new Date(2026, 6, 2), [29, 30, 1, 2]);
    expect(week.slice(0, 4).map((d) => [d.date, d.state])).toEqual([
      [29, 'inactive'],
      [30, 'inactive'],
      [1, 'active'],
      [2, 'active'],
    ]);
  });

  it('a Sunday is the last day of its week', () => {
    const week = streakWeek(new Date(2026, 5, 7), []);
    expect(week[0].date).toBe(1);
    expect(week[6]).toMatchObject({ label: 'Sun', date: 7, today: true });
  });
});

const lesson = (id: number, seconds: number | null, position = 1): TreeNode => ({
  id, kind: 'CONTENT', title: `L${id}`, position, children: [], content: { id, duration_seconds: seconds },
});
const section = (id: number, position: number, children: TreeNode[]): TreeNode => ({ id, kind: 'SECTION', title: `S${id}`, position, children });

const tree: TreeNode[] = [
  section(2, 2, [section(20, 1, [lesson(201, 130), lesson(202, null, 2)]), lesson(21, 600, 2)]),
  section(1, 1, [lesson(11, 300)]),
  section(3, 3, [lesson(31, 0)]),
  section(4, 4, [lesson(41, 60)]),
];
const record = (nodeId: unknown): DashboardRecord => ({
  course: { course_id: 7, revision: '1', tree_url: '', title: 'Course A' },
  sub_category_id: 41,
  progress: { leaf_count: 8, completed_leaf_count: 3 },
  last_touched: nodeId === undefined ? null : { course_id: 7, node_id: nodeId as number },
});

describe('continue card', () => {
  it.each([
    ['a lesson nested two levels down', 201, 'S2', 2, 3],
    ['a lesson without a duration', 202, 'S2', 10, 3],
    ['a lesson with a zero duration', 31, 'S3', 10, 1],
    ['a whole top-level section', 1, 'S1', 10, 1],
  ])('%s', (_, nodeId, title, minutes, inTopic) => {
    expect(continueCard(record(nodeId), tree)).toMatchObject({
      sectionTitle: title, minutes, lessonsInTopic: inTopic, courseTitle: 'Course A', progress: 38,
      href: '/app/my_courses/lesson?sub_category_id=41',
    });
  });

  it('is absent without a record, a tree or a section holding the node', () => {
    expect(continueCard(null, tree)).toBeNull();
    expect(continueCard(record(201), null)).toBeNull();
    expect(continueCard(record(999), tree)).toBeNull();
    expect(continueCard(record(undefined), tree)).toBeNull();
  });
});

describe('topics card', () => {
  it('lists the first three sections by position, the current one marked, the rest counted', () => {
    const card = topicsCard(record(202), tree)!;
    expect(card.topics.map((t) => [t.title, t.lessons, t.minutes, t.current])).toEqual([
      ['S1', 1, 5, false],
      ['S2', 3, 12, true],
      ['S3', 1, 0, false],
    ]);
    expect(card.topics[0].href).toBe('/app/my_courses/lesson?sub_category_id=41&course_id=7&node_id=11');
    expect(card.topics[1].href).toBe('/app/my_courses/lesson?sub_category_id=41&course_id=7&node_id=201');
    expect(card.more).toBe(1);
  });
});

describe('names and last attempt', () => {
  it.each([
    ['Lena Learner', 'Lena'],
    ['  Ada ', 'Ada'],
    ['', 'there'],
    [undefined, 'there'],
  ])('%j → Hi %s', (name, shown) => {
    expect(firstName(name)).toBe(shown);
  });

  const now = Date.parse('2026-06-10T12:00:00Z');
  it.each([
    ['2026-06-07T12:00:00Z', '3 days ago'],
    [null, 'Not started'],
    ['', 'Not started'],
    ['1999-12-31T23:59:59Z', 'Not started'],
    ['not a date', 'Recently'],
  ])('last_taken %j → %s', (value, text) => {
    expect(lastAttemptText(value, now)).toBe(text);
  });
});
