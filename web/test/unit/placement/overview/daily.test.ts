// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  addSnapshot, changeBadge, makePlan, planKey, readinessChange, refreshPlan, setDone, tickText, type Activity, type Snapshot,
} from '@/features/placement/overview/daily';
import { suggest, type SuggestInput, type TopicInfo } from '@/features/placement/overview/suggest';

const now = new Date(2025, 5, 20, 10, 0);
const t0 = now.getTime();
const topic = (name: string, mastery: number, extra: Partial<TopicInfo> = {}): TopicInfo => ({
  id: name, name, entryId: '1', entryName: 'Acme', kind: 'COMPANY', mastery, attempts: 2, lastAttemptedAt: t0 - 5 * 86_400_000, ...extra,
});
const base: SuggestInput = {
  resumes: [{ id: 'r1', fileName: 'Main', score: 30, updatedAt: t0 - 86_400_000, entryId: null }],
  topics: [topic('Arrays', 40), topic('Logs', 50, { entryId: '5', entryName: 'Beta' })],
  interviews: [],
  targets: [],
  running: null,
  interviewAverage: null,
  now,
};
const quiet: Activity = { resumeUpdatedAt: t0 - 86_400_000, topics: base.topics, interviewAt: null };

describe('daily plan', () => {
  const plan = makePlan(suggest(base), 'resume', null, t0);

  it('is keyed by the user and the local date, up next first', () => {
    expect(planKey(301, now)).toBe('pp_plan:301:2025-06-20');
    expect(plan.items.map((i) => [i.part, i.rule])).toEqual([['resume', 'R2'], ['practice', 'P1'], ['interview', 'I1']]);
  });

  it.each<[string, Partial<Activity>, boolean[]]>([
    ['nothing happened', {}, [false, false, false]],
    ['a résumé update ticks the résumé step', { resumeUpdatedAt: t0 + 60_000 }, [true, false, false]],
    ['the topic gained attempts', { topics: [topic('Arrays', 45, { attempts: 3 }), base.topics[1]] }, [false, true, false]],
    ['another topic does not count', { topics: [base.topics[0], topic('Logs', 50, { attempts: 5, lastAttemptedAt: t0 + 1 })] }, [false, false, false]],
    ['an interview taken', { interviewAt: t0 + 1000 }, [false, false, true]],
  ])('%s', (_, changed, done) => {
    const next = refreshPlan(plan, suggest(base), null, { ...quiet, ...changed });
    expect(next.items.map((i) => i.done)).toEqual(done);
    expect(next.items.filter((i) => i.done).every((i) => i.doneBy === 'auto')).toBe(true);
  });

  it('an untick counts only what happens after it', () => {
    const ticked = refreshPlan(plan, suggest(base), null, { ...quiet, resumeUpdatedAt: t0 + 60_000 });
    const unticked = setDone(ticked, 0, false, t0 + 120_000);
    expect(refreshPlan(unticked, suggest(base), null, { ...quiet, resumeUpdatedAt: t0 + 60_000 }).items[0].done).toBe(false);
    expect(refreshPlan(unticked, suggest(base), null, { ...quiet, resumeUpdatedAt: t0 + 180_000 }).items[0].done).toBe(true);
  });

  it('a matching step takes the current text; a target change replaces the undone practice item', () => {
    const later = suggest({ ...base, resumes: [{ ...base.resumes[0], score: 35 }] });
    expect(refreshPlan(plan, later, null, quiet).items[0].title).toBe('Improve "Main". It scores 35.');
    const pinned = { ...base, targets: [{ kind: 'COMPANY' as const, id: '5', name: 'Beta', templates: 0 }] };
    const next = refreshPlan(plan, suggest(pinned), '5', quiet);
    expect(next.targetId).toBe('5');
    expect(next.items[1].title).toBe('Lift Logs (Beta) from 50% to Strong.');
    const doneFirst = setDone(plan, 1, true, t0);
    expect(refreshPlan(doneFirst, suggest(pinned), '5', quiet).items[1].title).toBe(plan.items[1].title);
  });

  it.each([
    [true, 2, 'Marked done: Improve "Main". It scores 30. 2 of 3 done.'],
    [false, 0, 'Marked not done: Create your first resume. 0 of 3 done.'],
  ])('tick text (done %s)', (done, k, shown) => {
    const title = done ? 'Improve "Main". It scores 30.' : 'Create your first resume.';
    expect(tickText(title, done as boolean, k as number)).toBe(shown);
  });
});

describe('readiness snapshots', () => {
  const daysAgo = (n: number) => {
    const d = new Date(now);
    d.setDate(d.getDate() - n);
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  };
  const snaps = (...list: [number, number][]): Snapshot[] => list.map(([age, value]) => ({ date: daysAgo(age), value }));

  it.each<[string, Snapshot[], number, string | null]>([
    ['10 and 3 days old: against the 10-day-old value', snaps([10, 40], [3, 50]), 52, '+12 since 10 Jun'],
    ['5 and 3 days old: against the 5-day-old value', snaps([5, 40], [3, 50]), 52, '+12 since 15 Jun'],
    ['a change of 0.4 is hidden', snaps([5, 40]), 40.4, null],
    ['a fall', snaps([8, 60], [2, 58]), 55, '-5 since 12 Jun'],
    ['only today', snaps([0, 40]), 60, null],
  ])('%s', (_, list, current, shown) => {
    const c = readinessChange(list, current, now);
    expect(c ? changeBadge(c) : null).toBe(shown);
  });

  it('keeps one entry a day and the last 14', () => {
    const list = snaps(...Array.from({ length: 14 }, (_, i) => [14 - i, i] as [number, number]));
    const next = addSnapshot(list, now, 99);
    expect(next).toHaveLength(14);
    expect(next.at(-1)).toEqual({ date: daysAgo(0), value: 99 });
    expect(next[0].date).toBe(daysAgo(13));
    expect(addSnapshot(next, now, 5)).toBe(next);
  });
});
