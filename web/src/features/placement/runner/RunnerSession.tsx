// A running preparation-test attempt: questions and palette, the save queue, the server-offset
// timer, submission (also offline, and when time runs out), one tab at a time and full screen.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useRouter } from 'next/router';
import dynamic from 'next/dynamic';
import { useQueryClient } from '@tanstack/react-query';
import { Alert, Box, Button, Checkbox, Grid, Group, Image, Radio, Stack, Text, Title } from '@mantine/core';
import { ConfirmDialog, Dialog, LoadingState, SectionCard, StatusBadge } from '@/ui';
import { useToast } from '@/components/Toast';
import { useFullScreen } from '@/hooks/useFullScreen';
import { analytics } from '@/lib/analytics/analytics';
import { fetchActiveAttempt, endAttempt, markAnswer } from '@/features/placement/attempts/attempts';
import { resultContext, resultHref } from '@/features/placement/links';
import {
  AttemptCodes, activeAttemptKey, attachmentOf, attemptChannel, attemptStorage, clockOffset, forgetAttempt, clockText, mayHideTimer, remainingSeconds, resumeGreeting, runnerKey,
  serverText, spokenTime, timeMs, timerMark, timerMarkText, type RunnerQuestion,
} from '@/features/placement/runner/runner';
import { SaveQueue, queueKey, queueStatusText, type QueueStatus } from '@/features/placement/saveQueue';
import { Palette } from './Palette';

// A coding question brings the statement's markdown, the test-case panels and the code editor:
// fetched when a test first shows one.
const CodingQuestion = dynamic(() => import('./CodingQuestion').then((m) => m.CodingQuestion), {
  ssr: false,
  loading: () => <LoadingState label="Loading the question" />,
});

export interface RunnerContext {
  placementId: string;
  ctaId: string;
  roundType: string;
  topicId: string;
  topicName: string;
  entryId: string;
  entryName: string;
  module: string;
  masteryBefore: number | null;
}

export interface RunnerAttempt {
  id: string;
  deadline: number | null;
  offset: number;
  /** Per attachment id: the saved answers. */
  answers: Record<string, { questionId: string; answered: string; tqaId: unknown }[]>;
  resumed: boolean;
  /** Entered full screen when starting. */
  fullScreen: boolean;
}

export interface RunnerSessionProps {
  context: RunnerContext;
  title: string;
  questions: RunnerQuestion[];
  attempt: RunnerAttempt;
  userId: string;
  onLeave: () => void;
}

const online = () => typeof navigator === 'undefined' || navigator.onLine;
const split = (answered: string) => answered.split(',').map((s) => s.trim()).filter(Boolean);
const joined = (set: ReadonlySet<string> | readonly string[]) => [...set].sort().join(',');
const offlineSubmitText = "You're offline. We'll submit as soon as you're back.";
const unsavedText = "Some answers haven't saved yet. Try submitting again in a moment.";
const lockText = 'This test is open in another tab. Answers here are paused.';
const timeUpText = "Time's up. We submitted your saved answers.";

/** The page's local and session storage (none before there is a page). */
const pageStores = (): [Storage | null, Storage | null] => (typeof window === 'undefined' ? [null, null] : [localStorage, sessionStorage]);

function readPosition(attemptId: string): { i: number; marked: string[] } {
  try {
    const v = JSON.parse(localStorage.getItem(runnerKey(attemptId)) ?? 'null');
    return { i: Number(v?.i) || 0, marked: Array.isArray(v?.marked) ? v.marked.map(String) : [] };
  } catch {
    return { i: 0, marked: [] };
  }
}

export function RunnerSession({ context, title, questions, attempt, userId, onLeave }: RunnerSessionProps) {
  const router = useRouter();
  const client = useQueryClient();
  const { showToast } = useToast();
  const ppa = attempt.id;

  const [index, setIndex] = useState(() => Math.min(readPosition(ppa).i, Math.max(0, questions.length - 1)));
  const [marked, setMarked] = useState<Set<string>>(() => new Set(readPosition(ppa).marked));
  // selected: what the learner picked; saved: what the server confirmed
  const initial = useMemo(() => {
    const saved = new Map<string, string>();
    const tqa = new Map<string, unknown>();
    const submitted = new Set<string>();
    for (const q of questions) {
      const found = attempt.answers[attachmentOf(ppa, q.sectionId)]?.find((a) => a.questionId === q.id);
      if (!found) continue;
      if (q.kind === 'coding') submitted.add(q.key);
      else {
        saved.set(q.key, found.answered === 'submitted' ? '' : joined(split(found.answered)));
        if (found.tqaId !== undefined && found.tqaId !== null) tqa.set(q.key, found.tqaId);
        else if (found.answered === 'submitted') submitted.add(q.key);
      }
    }
    return { saved, tqa, submitted };
  }, [questions, attempt.answers, ppa]);
  const [selected, setSelected] = useState<Map<string, string>>(() => new Map(initial.saved));
  const [saved, setSaved] = useState<Map<string, string>>(() => new Map(initial.saved));
  const [submittedCode, setSubmittedCode] = useState<Set<string>>(() => new Set(initial.submitted));
  const tqa = useRef(new Map(initial.tqa));
  // the waiting answers and typed code: the user's own, kept through a reload and a closed window
  const kept = useMemo(() => attemptStorage(userId, ppa, ...pageStores()), [userId, ppa]);
  const codes = useMemo(() => new AttemptCodes(kept, ppa), [kept, ppa]);
  const [queueStatus, setQueueStatus] = useState<QueueStatus>('idle');
  const [queueVersion, setQueueVersion] = useState(0);
  const [announcement, setAnnouncement] = useState<string | null>(null);
  const [timeNotice, setTimeNotice] = useState<string | null>(null);
  const [locked, setLocked] = useState(false);
  const [phase, setPhase] = useState<'running' | 'finishing' | 'done'>('running');
  const [submitAsk, setSubmitAsk] = useState(false);
  const [leaveAsk, setLeaveAsk] = useState(false);
  const [fullScreenAsk, setFullScreenAsk] = useState(false);
  const [submitError, setSubmitError] = useState<string | null>(null);
  const [offlineWait, setOfflineWait] = useState(false);
  const [timerHidden, setTimerHidden] = useState(false);
  const [greeting, setGreeting] = useState<string | null>(null);

  const queueRef = useRef<SaveQueue | null>(null);
  // answers the server would no longer take once the attempt was over
  const lost = useRef(0);
  const finishing = useRef(false);
  const endedDuring = useRef<'time' | 'ended' | null>(null);
  const finishRef = useRef<(trigger: 'manual' | 'time' | 'ended') => void>(() => {});
  const questionsByKey = useMemo(() => new Map(questions.map((q) => [q.key, q])), [questions]);

  if (queueRef.current === null && kept) {
    queueRef.current = new SaveQueue({
      storage: kept,
      key: queueKey(ppa),
      send: (e) => markAnswer({ attachmentId: e.attachmentId, questionId: e.questionId, answered: e.answered, tqaId: tqa.current.get(`${e.attachmentId.slice(ppa.length + 1)}|${e.questionId}`) }),
      onSaved: (e, id) => {
        const key = `${e.attachmentId.slice(ppa.length + 1)}|${e.questionId}`;
        if (id !== undefined && id !== null) tqa.current.set(key, id);
        setSaved((m) => new Map(m).set(key, e.answered));
        setQueueVersion((v) => v + 1);
      },
      onEnded: (timeUp, unsent) => {
        lost.current = unsent;
        // while submitting, the submission reads this after its flush
        if (finishing.current) endedDuring.current = timeUp ? 'time' : 'ended';
        else finishRef.current(timeUp ? 'time' : 'ended');
      },
      onStatus: (s) => {
        setQueueStatus(s);
        setQueueVersion((v) => v + 1);
      },
    });
  }
  const queue = queueRef.current;

  // a reload sends what was waiting
  useEffect(() => {
    queue?.resume();
    void queue?.flush();
    return () => queue?.pause();
  }, [queue]);

  // ---- timer ----
  const [offset, setOffset] = useState(attempt.offset);
  const [deadline, setDeadline] = useState(attempt.deadline);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (deadline === null) return;
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, [deadline]);
  const seconds = deadline === null ? null : remainingSeconds(deadline, offset, now);

  const resync = useCallback(async () => {
    try {
      const local = Date.now();
      const a = await fetchActiveAttempt(context.placementId);
      if (a.attempt && a.attempt.id === ppa) {
        setOffset(clockOffset(a.attempt.serverNow ?? a.serverNow, local));
        const d = timeMs(a.attempt.deadline);
        if (d !== null) setDeadline(d);
      }
    } catch {
      // the last offset stays
    }
  }, [context.placementId, ppa]);

  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState === 'visible') void resync();
      else leaveQuestion();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => document.removeEventListener('visibilitychange', onVisible);
  }, [resync]);

  const warned = useRef({ five: false, one: false, up: false });
  const hasCoding = questions.some((q) => q.kind === 'coding');
  useEffect(() => {
    if (seconds === null || phase !== 'running') return;
    if (seconds <= 300 && seconds > 0 && !warned.current.five) {
      warned.current.five = true;
      setTimeNotice('5 minutes left.');
      showToast('warning', hasCoding ? "5 minutes left. Submit your code now; code you haven't submitted doesn't count." : '5 minutes left.');
    }
    if (seconds <= 60 && seconds > 0 && !warned.current.one) {
      warned.current.one = true;
      setTimeNotice('1 minute left.');
    }
    if (seconds === 0 && !warned.current.up) {
      warned.current.up = true;
      finishRef.current('time');
    }
  }, [seconds, phase, hasCoding, showToast]);

  // ---- position and marks ----
  useEffect(() => {
    localStorage.setItem(runnerKey(ppa), JSON.stringify({ i: index, marked: [...marked] }));
  }, [ppa, index, marked]);

  // remembered for the overview while the attempt runs
  const startedAt = useRef(Date.now());
  useEffect(() => {
    if (!userId || phase !== 'running') return;
    localStorage.setItem(
      activeAttemptKey(userId),
      JSON.stringify({
        v: 1, placement_id: context.placementId, attachmentPrefix: ppa, cta_id: context.ctaId, round_type: context.roundType, topic_id: context.topicId,
        topic_name: context.topicName, com_id: context.entryId, company_name: context.entryName, module: context.module,
        deadline_at: deadline, mastery_before: context.masteryBefore, started_at: startedAt.current,
      }),
    );
  }, [userId, context, ppa, deadline, phase]);

  // ---- answers ----
  const current = questions[index];
  const waitingOf = (q: RunnerQuestion) => queue?.waiting(attachmentOf(ppa, q.sectionId), q.id)?.answered;
  const answered = (q: RunnerQuestion) => submittedCode.has(q.key) || (q.kind === 'mcq' && Boolean(selected.get(q.key)));

  const queueAnswer = useCallback(
    (q: RunnerQuestion | undefined) => {
      if (!q || q.kind !== 'mcq' || !queue) return;
      const pick = selected.get(q.key) ?? '';
      const waiting = queue.waiting(attachmentOf(ppa, q.sectionId), q.id)?.answered;
      const known = waiting !== undefined ? waiting : saved.get(q.key) ?? '';
      if (pick === known || (waiting === undefined && !saved.has(q.key) && pick === '')) return;
      queue.put(attachmentOf(ppa, q.sectionId), q.id, pick);
      setQueueVersion((v) => v + 1);
    },
    [queue, selected, saved, ppa],
  );
  const latest = useRef({ queueAnswer, current });
  latest.current = { queueAnswer, current };
  const leaveQuestion = () => latest.current.queueAnswer(latest.current.current);

  useEffect(() => {
    const onHide = () => leaveQuestion();
    window.addEventListener('pagehide', onHide);
    window.addEventListener('beforeunload', onHide);
    return () => {
      window.removeEventListener('pagehide', onHide);
      window.removeEventListener('beforeunload', onHide);
    };
  }, []);

  const go = (i: number) => {
    if (i < 0 || i >= questions.length) return;
    leaveQuestion();
    setIndex(i);
  };

  const toggle = (q: RunnerQuestion, optionId: string) => {
    setSelected((m) => {
      const now = new Set(split(m.get(q.key) ?? ''));
      if (q.multiple) {
        if (now.has(optionId)) now.delete(optionId);
        else now.add(optionId);
      } else {
        now.clear();
        now.add(optionId);
      }
      return new Map(m).set(q.key, joined(now));
    });
  };

  // ---- connection ----
  useEffect(() => {
    const off = () => setAnnouncement("You're offline. Keep going; we'll save when you're back. The timer keeps running.");
    const on = () => {
      setAnnouncement('Back online. Your answers are saving.');
      void queue?.retryNow();
    };
    window.addEventListener('offline', off);
    window.addEventListener('online', on);
    return () => {
      window.removeEventListener('offline', off);
      window.removeEventListener('online', on);
    };
  }, [queue]);

  // ---- one tab at a time ----
  const tabId = useRef(Math.random().toString(36).slice(2));
  const channel = useRef<BroadcastChannel | null>(null);
  useEffect(() => {
    if (typeof BroadcastChannel === 'undefined') return;
    const ch = new BroadcastChannel(attemptChannel(ppa));
    channel.current = ch;
    ch.onmessage = (m: MessageEvent) => {
      const d = m.data as { t?: string; id?: string } | null;
      if (d?.t === 'claim' && d.id !== tabId.current) {
        leaveQuestion();
        // the page holding the attempt sends what waits; this one sends no more
        queueRef.current?.pause();
        setLocked(true);
        void analytics.capture('prep_test.multi_tab', { placement_id: context.placementId });
      }
    };
    ch.postMessage({ t: 'claim', id: tabId.current });
    return () => {
      ch.close();
      channel.current = null;
    };
  }, [ppa, context.placementId]);
  const takeBack = () => {
    channel.current?.postMessage({ t: 'claim', id: tabId.current });
    setLocked(false);
    queue?.resume();
    void queue?.flush();
    void resync();
  };

  // ---- full screen ----
  const fullScreen = useFullScreen(() => {
    if (phaseRef.current === 'running') setFullScreenAsk(true);
  });
  const phaseRef = useRef(phase);
  phaseRef.current = phase;

  // ---- resume greeting ----
  useEffect(() => {
    if (!attempt.resumed) return;
    const left = attempt.deadline === null ? null : remainingSeconds(attempt.deadline, attempt.offset, Date.now());
    setGreeting(resumeGreeting(left, [...initial.saved.values()].filter(Boolean).length + initial.submitted.size));
    void analytics.capture('prep_test.resumed', { placement_id: context.placementId, remaining_seconds: left });
  }, [attempt, initial, context.placementId]);

  // ---- submission ----
  const offlineTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const retryEnd = useRef<(() => void) | null>(null);
  const posting = useRef(false);
  const markedNow = useRef(marked);
  markedNow.current = marked;

  const done = useCallback(
    (trigger: 'manual' | 'time' | 'ended') => {
      const unsent = (queue?.size ?? 0) + lost.current;
      queue?.clear();
      queue?.stop();
      codes.clear();
      forgetAttempt(userId, ppa, ...pageStores());
      if (userId) localStorage.removeItem(activeAttemptKey(userId));
      setPhase('done');
      if (trigger === 'time') {
        showToast('info', timeUpText, { duration: 8000 });
        void analytics.capture('prep_test.time_up', { placement_id: context.placementId, all_saved: unsent === 0 });
      } else if (trigger === 'manual') void analytics.capture('prep_test.submit_confirmed', { placement_id: context.placementId });
      if (unsent > 0) showToast('warning', "Some answers couldn't be sent before the test ended, so they didn't count.");
      void client.invalidateQueries({ queryKey: ['placement'] });
      const href = resultHref({ placementId: context.placementId, attemptId: ppa, ctaId: context.ctaId, roundType: context.roundType, topicId: context.topicId, ...resultContext(context) });
      const extra = new URLSearchParams();
      if (trigger === 'time') extra.set('reason', 'time');
      if (context.masteryBefore !== null) extra.set('mb', String(Math.round(context.masteryBefore)));
      if (fullScreen.isFullScreen) void fullScreen.exitFullScreen();
      void router.replace(extra.toString() ? `${href}${href.includes('?') ? '&' : '?'}${extra}` : href);
    },
    [queue, codes, ppa, userId, showToast, context, client, router, fullScreen],
  );

  const postEnd = useCallback(
    async (trigger: 'manual' | 'time' | 'ended') => {
      if (offlineTimer.current) clearTimeout(offlineTimer.current);
      offlineTimer.current = null;
      if (retryEnd.current) window.removeEventListener('online', retryEnd.current);
      retryEnd.current = null;
      if (posting.current) return;
      posting.current = true;
      try {
        // answers that waited for the connection go first
        await queue?.flush();
        if (endedDuring.current === 'ended') return done('ended');
        if (endedDuring.current === 'time') trigger = 'time';
        await endAttempt(context.placementId, ppa, [...markedNow.current]);
        setOfflineWait(false);
        done(trigger);
      } catch (e) {
        if (!(e as { response?: unknown })?.response) {
          // kept; sent again once the connection is back
          setOfflineWait(true);
          const again = () => void postEnd(trigger);
          retryEnd.current = again;
          window.addEventListener('online', again);
          offlineTimer.current = setTimeout(again, 5_000);
          return;
        }
        finishing.current = false;
        setPhase('running');
        setSubmitError(serverText(e) ?? "Couldn't submit. Please try again.");
      } finally {
        posting.current = false;
      }
    },
    [context.placementId, ppa, done, queue],
  );

  const finish = useCallback(
    async (trigger: 'manual' | 'time' | 'ended') => {
      if (finishing.current) return;
      finishing.current = true;
      setSubmitAsk(false);
      setSubmitError(null);
      setPhase('finishing');
      if (trigger === 'ended') {
        done('ended');
        return;
      }
      leaveQuestion();
      await queue?.flush();
      if (endedDuring.current === 'ended') return done('ended');
      if (endedDuring.current === 'time') trigger = 'time';
      if (trigger === 'manual' && (queue?.size ?? 0) > 0 && online()) {
        finishing.current = false;
        setPhase('running');
        setSubmitError(unsavedText);
        return;
      }
      await postEnd(trigger);
    },
    [queue, done, postEnd],
  );
  finishRef.current = (t) => void finish(t);

  useEffect(() => () => {
    if (offlineTimer.current) clearTimeout(offlineTimer.current);
    if (retryEnd.current) window.removeEventListener('online', retryEnd.current);
  }, []);

  const leave = async () => {
    setLeaveAsk(false);
    leaveQuestion();
    await queue?.flush();
    void analytics.capture('prep_test.exit_confirmed', { placement_id: context.placementId });
    if (fullScreen.isFullScreen) void fullScreen.exitFullScreen();
    onLeave();
  };

  const frozen = locked || phase !== 'running' || seconds === 0;
  // the queue lives outside React; its version makes the page read it again
  void queueVersion;
  const statusText = queueStatusText(queueStatus, queue?.size ?? 0);
  const firstUnanswered = questions.findIndex((q) => !answered(q));
  const mark = seconds === null ? 'none' : timerMark(seconds);
  const backBy = seconds !== null ? new Date(Date.now() + seconds * 1000).toLocaleTimeString([], { hour: 'numeric', minute: '2-digit' }) : '';

  const fullScreenText =
    (attempt.fullScreen
      ? 'Tests run in full screen. Go back to it to carry on, or submit the test now.'
      : 'Tests run in full screen. Continue in full screen to carry on, or submit the test now.') + (seconds !== null ? ` The timer keeps running: ${spokenTime(seconds)} left.` : '');

  const nextLabel = (q: RunnerQuestion) => {
    if (index === questions.length - 1) return 'Save & finish';
    const pick = selected.get(q.key) ?? '';
    const known = waitingOf(q) ?? saved.get(q.key) ?? '';
    return pick !== known ? 'Save & next' : 'Next';
  };

  return (
    <Box className="placement-runner" p="md" mih="100vh">
      <Group justify="space-between" mb="sm" wrap="wrap">
        <Title order={1} fz="h3">{title}</Title>
        <Group gap="sm">
          {seconds !== null ? (
            timerHidden && mayHideTimer(seconds) ? (
              <Button size="xs" variant="subtle" onClick={() => setTimerHidden(false)}>Timer hidden</Button>
            ) : (
              <Group gap={6} className="runner-timer" data-mark={mark}>
                <Text fw={600} aria-live="off">{mark === 'up' ? timerMarkText.up : `Time left ${clockText(seconds)}`}</Text>
                {mark === 'under5' || mark === 'under1' ? <StatusBadge tone={mark === 'under1' ? 'danger' : 'warning'}>{timerMarkText[mark]}</StatusBadge> : null}
                {mayHideTimer(seconds) ? (
                  <Button size="compact-xs" variant="subtle" onClick={() => setTimerHidden(true)}>Hide timer</Button>
                ) : null}
              </Group>
            )
          ) : null}
          <Button variant="default" size="xs" onClick={() => setLeaveAsk(true)} disabled={phase !== 'running'}>Leave</Button>
          <Button size="xs" onClick={() => setSubmitAsk(true)} disabled={frozen}>Submit test</Button>
        </Group>
      </Group>
      <div role="status" aria-live="polite" className="runner-status">
        {statusText ? <Text size="sm" c="dimmed">{statusText}</Text> : null}
        {timeNotice ? <Text size="sm" c="orange">{timeNotice}</Text> : null}
        {announcement ? <Text size="sm">{announcement}</Text> : null}
      </div>
      {greeting ? (
        <Alert color="blue" mb="sm" withCloseButton onClose={() => setGreeting(null)} closeButtonLabel="Dismiss">{greeting}</Alert>
      ) : null}
      {locked ? (
        <Alert color="yellow" mb="sm" role="alert" className="runner-lock">
          <Group justify="space-between">
            <Text size="sm">{lockText}</Text>
            <Button size="xs" onClick={takeBack}>Use this tab</Button>
          </Group>
        </Alert>
      ) : null}
      {offlineWait ? <Alert color="orange" mb="sm" role="alert">{offlineSubmitText}</Alert> : null}
      {submitError ? (
        <Alert color="red" mb="sm" role="alert">
          <Group justify="space-between">
            <Text size="sm">{submitError}</Text>
            <Button size="xs" variant="light" onClick={() => void finish('manual')}>Try again</Button>
          </Group>
        </Alert>
      ) : null}
      <Grid gutter="md" align="flex-start">
        <Grid.Col span={{ base: 12, md: 9 }} style={{ minWidth: 0 }}>
          {current ? (
            current.kind === 'coding' ? (
              <Stack gap="sm">
                <Text size="sm" c="dimmed">{`Question ${index + 1} of ${questions.length} · ${current.sectionTitle}`}</Text>
                <CodingQuestion
                  key={current.key}
                  question={current}
                  attemptId={ppa}
                  attachmentId={attachmentOf(ppa, current.sectionId)}
                  userId={userId}
                  frozen={frozen}
                  codes={codes}
                  onSubmitted={() => {
                    setSubmittedCode((s) => new Set(s).add(current.key));
                    if (index < questions.length - 1) go(index + 1);
                  }}
                />
              </Stack>
            ) : (
              <SectionCard>
                <Stack gap="sm">
                  <Text size="sm" c="dimmed">{`Question ${index + 1} of ${questions.length} · ${current.sectionTitle}`}</Text>
                  <Text fw={500} style={{ whiteSpace: 'pre-wrap' }} className="runner-question">{current.text}</Text>
                  {current.image ? <Image src={current.image} alt="" maw={480} /> : null}
                  {current.multiple ? <Text size="sm" c="dimmed">Select all that apply</Text> : null}
                  <fieldset disabled={frozen} style={{ border: 0, padding: 0, margin: 0 }}>
                    <legend className="visually-hidden" style={{ position: 'absolute', width: 1, height: 1, overflow: 'hidden', clip: 'rect(0 0 0 0)' }}>Answer</legend>
                    <Stack gap={6}>
                      {current.options.map((o) => {
                        const on = split(selected.get(current.key) ?? '').includes(o.id);
                        const label = (
                          <span>
                            {o.text}
                            {o.image ? <Image src={o.image} alt="" maw={240} mt={4} /> : null}
                          </span>
                        );
                        return current.multiple ? (
                          <Checkbox key={o.id} label={label} checked={on} onChange={() => toggle(current, o.id)} disabled={frozen} />
                        ) : (
                          <Radio key={o.id} label={label} checked={on} onChange={() => toggle(current, o.id)} disabled={frozen} name={`q-${current.key}`} />
                        );
                      })}
                    </Stack>
                  </fieldset>
                  <Group justify="space-between" mt="sm">
                    <Group gap="xs">
                      <Button variant="default" onClick={() => go(index - 1)} disabled={index === 0 || frozen}>Previous</Button>
                      <Button
                        variant="light"
                        color="yellow"
                        aria-pressed={marked.has(current.key)}
                        disabled={frozen}
                        onClick={() => setMarked((s) => { const n = new Set(s); if (n.has(current.key)) n.delete(current.key); else n.add(current.key); return n; })}
                      >
                        {marked.has(current.key) ? 'Unmark' : 'Mark for review'}
                      </Button>
                    </Group>
                    <Button
                      disabled={frozen}
                      onClick={() => {
                        if (index < questions.length - 1) {
                          go(index + 1);
                        } else {
                          leaveQuestion();
                          setSubmitAsk(true);
                        }
                      }}
                    >
                      {nextLabel(current)}
                    </Button>
                  </Group>
                </Stack>
              </SectionCard>
            )
          ) : null}
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 3 }}>
          <SectionCard>
            <Palette questions={questions} current={index} answered={answered} marked={marked} onJump={go} disabled={locked || phase !== 'running'} />
          </SectionCard>
        </Grid.Col>
      </Grid>

      <Dialog
        opened={submitAsk}
        onClose={() => setSubmitAsk(false)}
        title="Submit your test?"
        actions={
          <>
            {firstUnanswered >= 0 ? (
              <Button variant="subtle" onClick={() => { setSubmitAsk(false); go(firstUnanswered); }}>Go to first unanswered</Button>
            ) : null}
            <Button variant="default" onClick={() => setSubmitAsk(false)}>Back to test</Button>
            <Button onClick={() => void finish('manual')}>Submit test</Button>
          </>
        }
      >
        <Text size="sm">Unanswered questions score 0. You can&apos;t change answers after submitting; the result explains each one.</Text>
      </Dialog>
      <ConfirmDialog
        opened={leaveAsk}
        title="Leave the test?"
        message={seconds !== null ? `The timer keeps running. If you're not back by ${backBy}, we'll submit your saved answers.` : 'Your answers are saved.'}
        confirmLabel="Leave test"
        cancelLabel="Stay"
        onConfirm={() => void leave()}
        onCancel={() => setLeaveAsk(false)}
      />
      <Dialog
        opened={fullScreenAsk && phase === 'running'}
        onClose={() => setFullScreenAsk(false)}
        title="Full screen"
        closeOnClickOutside={false}
        actions={
          <>
            <Button variant="default" onClick={() => { setFullScreenAsk(false); setSubmitAsk(true); }}>Submit test</Button>
            <Button onClick={() => { setFullScreenAsk(false); void fullScreen.tryEnterFullScreen(); }}>
              {attempt.fullScreen ? 'Back to full screen' : 'Continue in full screen'}
            </Button>
          </>
        }
      >
        <Text size="sm">{fullScreenText}</Text>
      </Dialog>
    </Box>
  );
}
