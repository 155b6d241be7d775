// The preparation-test runner: boot (test, sections and the active attempt), the briefing, then
// the running attempt. An attempt that ended while the learner was away opens its result.
import { useEffect, useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Alert, Box, Button, Group, List, Stack, Text, Title } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, SectionCard, usePageTitle } from '@/ui';
import { useFullScreen } from '@/hooks/useFullScreen';
import { analytics } from '@/lib/analytics/analytics';
import { isNativeShell } from '@/lib/native/bridge';
import { useAppSelector } from '@/store/hooks';
import {
  fetchActiveAttempt, fetchCodingQuestions, fetchPlacement, fetchSections, fetchTheoryQuestions, startAttempt, type ActiveAttempt,
} from '@/features/placement/attempts/attempts';
import { detailsHref, resultContext, resultHref } from '@/features/placement/links';
import { useHistory, useTriedTopics } from '@/features/placement/queries';
import { num, text } from '@/features/placement/records';
import { briefingRules, buildQuestions, clockOffset, forgetAttempt, readSections, sectionLine, serverText, timeMs } from '@/features/placement/runner/runner';
import { RunnerSession, type RunnerAttempt, type RunnerContext } from './RunnerSession';
import { counted } from '@/lib/counted';

const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v) ?? '';
const minutes5 = 5 * 60_000;

function attemptOf(a: ActiveAttempt, local: number, resumed: boolean, fullScreen: boolean): RunnerAttempt | null {
  if (!a.attempt) return null;
  const offset = clockOffset(a.attempt.serverNow ?? a.serverNow, local);
  let deadline = timeMs(a.attempt.deadline);
  if (deadline === null && a.attempt.remaining !== null) deadline = local + offset + a.attempt.remaining * 1000;
  return { id: a.attempt.id, deadline, offset, answers: a.answers, resumed, fullScreen };
}

export function RunnerPage() {
  const router = useRouter();
  const q = router.query;
  const placementId = one(q.placementId);
  const context: RunnerContext = useMemo(
    () => ({
      placementId,
      ctaId: one(q.cta_id),
      roundType: one(q.round_type),
      topicId: one(q.topic_id),
      topicName: one(q.topic_name),
      entryId: one(q.com_id),
      entryName: one(q.com_name),
      module: one(q.module),
      masteryBefore: null,
    }),
    [placementId, q.cta_id, q.round_type, q.topic_id, q.topic_name, q.com_id, q.com_name, q.module],
  );
  const userId = String(useAppSelector((s) => s.userData.user_id) ?? '');
  const ready = router.isReady && Boolean(placementId);
  const fullScreen = useFullScreen();
  const tried = useTriedTopics();
  const history = useHistory();

  const sections = useQuery({ queryKey: ['placement', 'runner-sections', placementId], queryFn: () => fetchSections(placementId), enabled: ready, staleTime: minutes5, retry: false });
  const details = useQuery({ queryKey: ['placement', 'runner-test', placementId], queryFn: () => fetchPlacement(placementId), enabled: ready, retry: false });
  const active = useQuery({
    queryKey: ['placement', 'runner-active', placementId],
    queryFn: async () => ({ reply: await fetchActiveAttempt(placementId), local: Date.now() }),
    enabled: ready,
    retry: false,
    staleTime: 0,
    cacheTime: 0,
    refetchOnWindowFocus: false,
  });
  const parsed = useMemo(() => readSections(sections.data ?? []), [sections.data]);
  const questions = useQuery({
    queryKey: ['placement', 'runner-questions', placementId, parsed.map((s) => `${s.id}:${s.questionIds.join(',')}`).join(';')],
    queryFn: async () => {
      const theory = parsed.filter((s) => s.source === 'THEORY').flatMap((s) => s.questionIds);
      const coding = parsed.filter((s) => s.source !== 'THEORY').flatMap((s) => s.questionIds);
      const [t, c] = await Promise.all([fetchTheoryQuestions(theory), fetchCodingQuestions(coding)]);
      return buildQuestions(parsed, t, c);
    },
    enabled: sections.isSuccess,
    staleTime: minutes5,
    retry: false,
  });

  const [running, setRunning] = useState<RunnerAttempt | null>(null);
  const [starting, setStarting] = useState(false);
  const [startError, setStartError] = useState<string | null>(null);
  const [narrow, setNarrow] = useState(false);
  useEffect(() => setNarrow(window.innerWidth < 768), []);

  const placement = details.data;
  const title = text(placement?.title ?? placement?.placement_name ?? placement?.name) || 'Preparation test';
  usePageTitle(title);
  const givenMinutes = num(placement?.given_time) ?? 0;
  const mastery = tried.data?.find((t) => String(t.topic_id) === context.topicId)?.mastery ?? null;
  const withMastery = useMemo(() => ({ ...context, masteryBefore: mastery }), [context, mastery]);
  const back = () => void router.push(context.entryId ? detailsHref(context.entryId, context.topicId ? { topic: context.topicId } : {}) : '/app/placement_preparation');

  // a running attempt resumes at once; one that ended while away opens its result
  const reply = active.data?.reply;
  useEffect(() => {
    if (!reply || running) return;
    if (reply.attempt) setRunning(attemptOf(reply, active.data!.local, true, false));
    else if (reply.ended) {
      // what this computer kept for it can no longer be sent
      forgetAttempt(userId, reply.ended.id, localStorage, sessionStorage);
      const href = resultHref({ placementId, attemptId: reply.ended.id, ctaId: context.ctaId, roundType: context.roundType, topicId: context.topicId, ...resultContext(context) });
      void router.replace(`${href}&reason=away`);
    }
  }, [reply, running, active.data, placementId, context, router, userId]);

  const fullScreenAvailable = isNativeShell() || (typeof document !== 'undefined' && Boolean(document.fullscreenEnabled));

  const start = async () => {
    setStarting(true);
    setStartError(null);
    let entered = false;
    if (fullScreenAvailable) entered = await fullScreen.tryEnterFullScreen();
    try {
      await startAttempt(placementId, context.ctaId, context.topicId);
      const local = Date.now();
      const a = await fetchActiveAttempt(placementId);
      const attempt = attemptOf(a, local, false, entered);
      if (!attempt) throw new Error('no attempt');
      void analytics.capture('prep_test.briefing_started', { placement_id: placementId, cta_id: context.ctaId || null });
      setRunning(attempt);
    } catch (e) {
      setStartError(serverText(e) ?? "Couldn't start. Check your connection and try again.");
    } finally {
      setStarting(false);
    }
  };

  if (router.isReady && !placementId) {
    return (
      <Box p="xl" maw={640} mx="auto">
        <EmptyState title="No test chosen" message="Open a preparation test from the list of tests." />
        <Group justify="center" mt="sm">
          <Button variant="default" onClick={back}>Back</Button>
        </Group>
      </Box>
    );
  }
  const failed = sections.isError || details.isError || active.isError;
  if (failed) {
    return (
      <Box p="xl" maw={640} mx="auto">
        <ErrorState
          title="Couldn't open this test"
          message="Check your connection and try again."
          onRetry={() => {
            void sections.refetch();
            void details.refetch();
            void active.refetch();
          }}
        />
        <Group justify="center" mt="sm">
          <Button variant="default" onClick={back}>Back</Button>
        </Group>
      </Box>
    );
  }
  if (!ready || sections.isLoading || details.isLoading || active.isLoading || (reply && !reply.attempt && reply.ended)) {
    return <LoadingState label="Opening the test…" />;
  }
  if (questions.isError) {
    return (
      <Box p="xl" maw={640} mx="auto">
        <ErrorState title="Couldn't load the questions. Check your connection." onRetry={() => void questions.refetch()} />
      </Box>
    );
  }
  if (questions.isLoading || !questions.data) return <LoadingState label="Loading the questions…" />;

  if (running) {
    return <RunnerSession context={withMastery} title={title} questions={questions.data} attempt={running} userId={userId} onLeave={back} />;
  }

  const list = questions.data;
  // the latest finished attempt of this test, when its time ran out
  const earlier = (history.data ?? [])
    .filter((a) => text(a.placement_id) === placementId && text(a.ended_at))
    .sort((a, b) => (Date.parse(text(b.started_at)) || 0) - (Date.parse(text(a.started_at)) || 0))[0];
  const earlierTimedOut = earlier && text(earlier.end_reason).toUpperCase() === 'TIME_UP' ? earlier : null;
  const rules = briefingRules({ questions: list, sections: parsed, minutes: givenMinutes, topic: context.topicName, fullScreen: fullScreenAvailable, narrow });
  return (
    <Box p="xl" maw={760} mx="auto" className="runner-briefing">
      <SectionCard>
        <Stack gap="md">
          <div>
            <Title order={1} fz="h2">{title}</Title>
            {context.topicName ? <Text c="dimmed">{context.topicName}</Text> : null}
          </div>
          <Group gap="lg">
            <Text fw={600}>{counted(list.length, 'question')}</Text>
            <Text fw={600}>{givenMinutes > 0 ? counted(givenMinutes, 'minute') : 'No time limit'}</Text>
          </Group>
          <List spacing={4} size="sm">
            {rules.map((r) => (
              <List.Item key={r}>{r}</List.Item>
            ))}
          </List>
          {parsed.length ? (
            <Stack gap={2}>
              {parsed.map((s) => (
                <Text key={s.id} size="sm">{sectionLine(s)}</Text>
              ))}
            </Stack>
          ) : null}
          {earlierTimedOut ? (
            <Alert color="orange">
              <Group justify="space-between">
                <Text size="sm">Your earlier attempt on this test ended when its time ran out.</Text>
                <Button
                  size="xs"
                  variant="light"
                  component={Link}
                  href={`${resultHref({ placementId, attemptId: earlierTimedOut.attempt_id, ctaId: context.ctaId, roundType: context.roundType, topicId: context.topicId, ...resultContext(context) })}&reason=time`}
                >
                  See its result
                </Button>
              </Group>
            </Alert>
          ) : null}
          {startError ? <Alert color="red" role="alert">{startError}</Alert> : null}
          <Group justify="space-between">
            <Button variant="default" onClick={back}>Back</Button>
            <Button onClick={() => void start()} loading={starting} disabled={!list.length}>Start test</Button>
          </Group>
        </Stack>
      </SectionCard>
    </Box>
  );
}
