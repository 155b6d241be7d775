// The overview's state: its inputs from the queries, the suggestions once every input is known,
// today's plan, the readiness history and the running test.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { currentUserId } from '@/lib/auth/currentUser';
import type { Kind } from '@/features/placement/catalogue';
import { useReadiness } from '@/features/placement/useReadiness';
import { useTargets, useTriedTopics } from '@/features/placement/queries';
import { activeAttemptKey } from '@/features/placement/runner/runner';
import {
  addSnapshot, changeBadge, makePlan, planKey, readinessChange, readPlan, readSnapshots, refreshPlan, setDone, snapshotKey, targetIdOf,
  type Activity, type Plan,
} from '@/features/placement/overview/daily';
import {
  interviewAverage, interviewsOf, readAttemptMemory, resumesOf, runningState, targetsOf, topicsOf, type RunningState,
} from '@/features/placement/overview/figures';
import { useActiveAttempt, useRecentInterviews } from '@/features/placement/overview/queries';
import { browserStore, readJson, removeKey, writeJson } from '@/features/placement/overview/store';
import { suggest, upNextPart, type Suggestions, type TopicInfo } from '@/features/placement/overview/suggest';
import type { TipInput } from '@/features/placement/overview/tipOfDay';
import type { PartName } from '@/features/placement/readiness';
import { useQueryClient } from '@tanstack/react-query';
import { readinessKeys } from '@/features/placement/useReadiness';

const parts: PartName[] = ['resume', 'practice', 'interview'];
const weakestFirst = (a: TopicInfo, b: TopicInfo) => a.mastery - b.mastery || a.attempts - b.attempts || a.name.localeCompare(b.name);

export function useOverview() {
  const userId = currentUserId();
  const store = useMemo(() => browserStore(), []);
  const queryClient = useQueryClient();
  const ready = useReadiness();
  const targets = useTargets();
  const topics = useTriedTopics();
  const interviews = useRecentInterviews(10);
  const resumesBody = queryClient.getQueryData(readinessKeys.resumes(userId));
  const rankingsBody = queryClient.getQueryData(readinessKeys.rankings(userId));
  const cardsBody = queryClient.getQueryData(readinessKeys.interviewCards(userId));

  // ---- the running test ----
  const [memoryTick, setMemoryTick] = useState(0);
  const memory = useMemo(() => readAttemptMemory(readJson(store, activeAttemptKey(userId))), [store, userId, memoryTick]); // eslint-disable-line react-hooks/exhaustive-deps
  const active = useActiveAttempt(memory?.placementId ?? null);
  const running: RunningState | null = memory && active.data ? runningState(memory, active.data, Date.now()) : null;
  const runningKnown = !memory || active.isError || Boolean(active.data);
  useEffect(() => {
    if (running?.kind === 'gone') {
      removeKey(store, activeAttemptKey(userId));
      setMemoryTick((n) => n + 1);
    }
  }, [running?.kind, store, userId]);
  const dismissEnded = useCallback(() => {
    removeKey(store, activeAttemptKey(userId));
    setMemoryTick((n) => n + 1);
  }, [store, userId]);

  // ---- suggestions, only from complete inputs ----
  const inputsReady = ready.state === 'ready' && targets.isSuccess && topics.isSuccess && interviews.isSuccess && runningKnown;
  const topicList = useMemo(() => topicsOf(topics.data ?? []), [topics.data]);
  const targetList = useMemo(() => targetsOf(targets.data), [targets.data]);
  const suggestions: Suggestions | null = useMemo(() => {
    if (!inputsReady) return null;
    return suggest({
      resumes: resumesOf(resumesBody),
      topics: topicList,
      interviews: interviewsOf(interviews.data),
      targets: targetList,
      running: running?.kind === 'running' ? running.test : null,
      interviewAverage: interviewAverage(cardsBody),
      now: new Date(),
    });
  }, [inputsReady, resumesBody, topicList, interviews.data, targetList, running?.kind, running?.kind === 'running' ? running.test.minutes : 0, cardsBody]); // eslint-disable-line react-hooks/exhaustive-deps

  // readiness is worked out anew each render: keyed by its values so the plan is not rewritten each time
  const scoreKey = parts.map((p) => (ready.readiness.parts[p].hasData ? ready.readiness.parts[p].score : 0)).join(',');
  const scores = useMemo(() => {
    const values = scoreKey.split(',').map(Number);
    return Object.fromEntries(parts.map((p, i) => [p, values[i]])) as Record<PartName, number>;
  }, [scoreKey]);
  const targetId = targetIdOf(targetList.map((t) => t.id));

  // ---- today's plan ----
  const [plan, setPlan] = useState<Plan | null>(null);
  const [planTick, setPlanTick] = useState(0);
  useEffect(() => {
    if (!suggestions) return;
    const now = new Date();
    const key = planKey(userId, now);
    const resumeTimes = resumesOf(resumesBody).map((r) => r.updatedAt);
    const interviewTimes = interviewsOf(interviews.data).map((i) => i.at);
    const activity: Activity = {
      resumeUpdatedAt: resumeTimes.length ? Math.max(...resumeTimes) : null,
      topics: topicList,
      interviewAt: interviewTimes.length ? Math.max(...interviewTimes) : null,
    };
    setPlan((inMemory) => {
      const stored = readPlan(readJson(store, key)) ?? (inMemory && planKey(userId, new Date(inMemory.generatedAt)) === key ? inMemory : null);
      const next = stored
        ? refreshPlan(stored, suggestions, targetId, activity)
        : makePlan(suggestions, upNextPart(scores, new Set(), suggestions.practice.rule === 'P0'), targetId, now.getTime());
      if (inMemory && JSON.stringify(inMemory) === JSON.stringify(next)) return inMemory;
      writeJson(store, key, next);
      return next;
    });
  }, [suggestions, targetId, store, userId, scores, planTick]); // eslint-disable-line react-hooks/exhaustive-deps

  // other tabs follow the stored plan
  useEffect(() => {
    const onStorage = (e: StorageEvent) => {
      if (e.key === planKey(userId, new Date())) {
        const p = readPlan(readJson(store, e.key));
        if (p) setPlan(p);
      }
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [store, userId]);

  const tick = useCallback(
    (index: number, done: boolean) => {
      if (!plan) return null;
      const next = setDone(plan, index, done, Date.now());
      writeJson(store, planKey(userId, new Date()), next);
      setPlan(next);
      return next;
    },
    [plan, store, userId],
  );

  const ticked = new Set<PartName>(plan ? plan.items.filter((i) => i.done).map((i) => i.part) : []);
  const up = suggestions ? upNextPart(scores, ticked, suggestions.practice.rule === 'P0') : null;

  // ---- readiness history ----
  const [badge, setBadge] = useState<string | null>(null);
  const value = ready.readiness.score;
  const started = ready.readiness.started;
  useEffect(() => {
    if (ready.state !== 'ready' || !started) return;
    const now = new Date();
    const list = readSnapshots(readJson(store, snapshotKey(userId)));
    const change = readinessChange(list, value, now);
    setBadge(change ? changeBadge(change) : null);
    writeJson(store, snapshotKey(userId), addSnapshot(list, now, value));
  }, [ready.state, value, started, store, userId]);

  // ---- tip inputs ----
  const tipInput: TipInput | null = useMemo(() => {
    if (targets.isLoading || topics.isLoading) return null;
    // the focus is known once readiness and the suggestions are, or once something failed
    const failed = ready.state === 'error' || targets.isError || topics.isError || interviews.isError;
    if (!failed && !up) return null;
    const weakest = [...topicList].sort(weakestFirst)[0];
    const me = rankingsBody && typeof rankingsBody === 'object' ? (rankingsBody as { me?: Record<string, unknown> }).me : undefined;
    const acc = Number(me?.total_accuracy);
    return {
      focus: ready.state === 'ready' ? up ?? null : null,
      weakestTopic: weakest && Math.round(weakest.mastery) < 65 ? weakest.name : null,
      accuracy: me && me.total_accuracy !== null && me.total_accuracy !== undefined && Number.isFinite(acc) ? acc : null,
      targets: targetList.map((t) => {
        const own = topicList.filter((x) => x.entryId === t.id).sort(weakestFirst);
        return { kind: t.kind as Kind, name: t.name, untried: own.length === 0, weakest: own[0] && Math.round(own[0].mastery) < 65 ? own[0].name : null };
      }),
    };
  }, [targets.isLoading, topics.isLoading, targets.isError, topics.isError, interviews.isError, topicList, targetList, rankingsBody, ready.state, up]);

  return {
    userId, store, ready, targets, topics, interviews, rankingsBody, running, dismissEnded, suggestions, plan, up, tick, badge, tipInput,
    refreshPlan: () => setPlanTick((n) => n + 1),
  };
}
