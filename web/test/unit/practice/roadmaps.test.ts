import { describe, expect, it } from 'vitest';
import {
  chainOrder,
  chooseStage,
  normaliseRoadmapDetail,
  normaliseRoadmaps,
  percentDone,
  problemsToUnlock,
  replyErrorText,
  stageBadge,
  stageSubtitle,
  type Roadmap,
} from '@/features/practice/roadmaps';

const rm = (id: number, extra: Partial<Roadmap> = {}): Roadmap => ({
  roadmap_id: id,
  name: `R${id}`,
  description: '',
  is_public: true,
  prereq_roadmap_id: null,
  prereq_percent: null,
  created_at: '2024-01-01',
  progress: { total: 10, solved: 0 },
  locked: false,
  unlocks_at: null,
  prereq_progress: null,
  ...extra,
});

describe('payload shapes', () => {
  const flat = { roadmap_id: 1, name: 'Arrays' };
  it.each([
    ['an array', [flat]],
    ['under data', { data: [flat] }],
    ['under roadmaps', { roadmaps: [flat] }],
    ['items under roadmap', [{ roadmap: flat }]],
    ['items under playlist', { data: [{ playlist: flat }] }],
    ['id instead of roadmap_id', [{ id: 1, name: 'Arrays' }]],
  ])('%s', (_, body) => {
    const [r] = normaliseRoadmaps(body);
    expect(r).toMatchObject({ roadmap_id: 1, name: 'Arrays', progress: { total: 0, solved: 0 }, locked: false });
  });

  it('fills the defaults of a detail and keeps what sits beside the roadmap', () => {
    const d = normaliseRoadmapDetail({
      data: { roadmap: { id: 4 }, next: [{ id: 7, name: 'Two Sum' }], current_playlist: { playlist_id: 3 }, playlists: [{ playlist: { playlist_id: 3 } }] },
    });
    expect(d).toMatchObject({
      roadmap_id: 4,
      name: 'Roadmap',
      next: [{ question_id: 7, name: 'Two Sum', difficulty: 'EASY' }],
      current_playlist: { playlist_id: 3, name: 'Current Topic' },
      playlists: [{ playlist_id: 3, name: 'Topic Card', total: 0, solved: 0 }],
    });
  });
});

describe('chain order', () => {
  const ids = (list: Roadmap[]) => chainOrder(list).map((r) => r.roadmap_id);
  it.each([
    ['roots sorted by created_at as text', [rm(1, { created_at: '2024-10-01' }), rm(2, { created_at: '2024-09-01' })], [2, 1]],
    [
      'each root followed by its chain',
      [rm(3, { prereq_roadmap_id: 2 }), rm(2, { prereq_roadmap_id: 1 }), rm(1), rm(9, { created_at: '2025-01-01' })],
      [1, 2, 3, 9],
    ],
    ['a prerequisite naming no listed roadmap makes a root', [rm(1, { created_at: 'b' }), rm(2, { prereq_roadmap_id: 77, created_at: 'a' })], [2, 1]],
    [
      'a second child of one stage is appended as a leftover',
      [rm(1), rm(2, { prereq_roadmap_id: 1, created_at: '2024-02-01' }), rm(3, { prereq_roadmap_id: 1, created_at: '2024-01-15' }), rm(4, { created_at: '2024-03-01' })],
      [1, 2, 4, 3],
    ],
    ['a cycle without roots is appended by created_at', [rm(1, { prereq_roadmap_id: 2, created_at: 'b' }), rm(2, { prereq_roadmap_id: 1, created_at: 'a' })], [2, 1]],
  ])('%s', (_, list, expected) => {
    expect(ids(list)).toEqual(expected);
  });
});

describe('stage choice', () => {
  it.each([
    ['first unlocked and incomplete', [rm(1, { progress: { total: 2, solved: 2 } }), rm(2, { locked: true }), rm(3)], 3],
    ['first unlocked when all are complete', [rm(1, { locked: true }), rm(2, { progress: { total: 2, solved: 2 } })], 2],
    ['an empty unlocked stage is not complete', [rm(1, { progress: { total: 0, solved: 0 } })], 1],
    ['the first when all are locked', [rm(5, { locked: true }), rm(6, { locked: true })], 5],
  ])('%s', (_, list, expected) => {
    expect(chooseStage(list)?.roadmap_id).toBe(expected);
  });
  it('has none for no stages', () => expect(chooseStage([])).toBeNull());
});

describe('numbers and texts', () => {
  it.each([
    [2, 3, 66],
    [1, 3, 33],
    [3, 3, 100],
    [0, 0, 0],
  ])('%i of %i is %i%%', (solved, total, p) => expect(percentDone(solved, total)).toBe(p));

  it.each([
    ['unlocks_at 50 of 10 with 3 solved', rm(1, { unlocks_at: 50 }), { total: 10, solved: 3 }, 2],
    ['prereq_percent when unlocks_at is absent', rm(1, { prereq_percent: 30 }), { total: 10, solved: 0 }, 3],
    ['the default 80', rm(1), { total: 10, solved: 5 }, 3],
    ['rounded up', rm(1), { total: 3, solved: 0 }, 3],
    ['never below 0', rm(1, { unlocks_at: 50 }), { total: 10, solved: 9 }, 0],
  ])('lock count: %s', (_, r, prereq, n) => expect(problemsToUnlock(r, prereq)).toBe(n));

  it('badges by place, completed first', () => {
    const list = [rm(1), rm(2, { progress: { total: 1, solved: 1 } }), rm(3), rm(4), rm(5)];
    expect(list.map(stageBadge)).toEqual(['MUST FINISH', 'COMPLETED', 'RECOMMENDED', 'OPTIONAL', 'OPTIONAL']);
  });

  it.each([
    ['locked with a description', rm(1, { locked: true, description: 'Finish arrays first', unlocks_at: 50 }), 'Finish arrays first'],
    ['locked with unlocks_at', rm(1, { locked: true, unlocks_at: 50 }), 'Opens at 50% of prerequisite stage.'],
    ['locked otherwise', rm(1, { locked: true }), 'This stage is locked.'],
    ['complete', rm(1, { progress: { total: 4, solved: 4 } }), 'All 4 problems in this track have been solved!'],
    ['one left', rm(1, { progress: { total: 4, solved: 3 } }), '1 more problem to complete this stage'],
    ['several left', rm(1, { progress: { total: 4, solved: 1 } }), '3 more problems to complete this stage'],
  ])('subtitle: %s', (_, r, expected) => expect(stageSubtitle(r)).toBe(expected));

  it.each([
    ['a text body', 'Roadmap gone', 'Roadmap gone'],
    ['an HTML body', '<html>502</html>', 'Something went wrong. Please try again.'],
    ['a message', { message: 'Nope' }, 'Nope'],
    ['nothing', undefined, 'Something went wrong. Please try again.'],
  ])('error text from %s', (_, data, expected) => expect(replyErrorText({ response: { data } })).toBe(expected));
});
