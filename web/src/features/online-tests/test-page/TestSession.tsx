import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useRouter } from 'next/router';
import { ActionIcon, Box, Button, Drawer, Group, Paper, Stack, Text, Title, VisuallyHidden } from '@mantine/core';
import { useMediaQuery } from '@mantine/hooks';
import { SectionCard } from '@/ui';
import { IconClock, IconListCheck, iconSize } from '@/ui/icons';
import { useFullScreen } from '@/hooks/useFullScreen';
import { submissionSync } from '@/lib/results/submissionSync';
import {
  buildSubmissionRecord, decodeTestText, durationSeconds, formatTimeLeft, isAnswerEmpty, removeTestState, testTitle,
  storeSubmission, timeLeftHint, UnreadableRecord, violationOutcome, withRetries, type SavedTestState, type TestQuestion, type TestRow,
} from '@/features/online-tests';
import { QuestionView } from './QuestionView';
import { QuestionPalette } from './QuestionPalette';
import { useIntegrityWatch } from './useIntegrityWatch';
import { useStateSaver } from './useStateSaver';
import {
  ExitFullScreenDialog, FinishConfirm, FullScreenPrompt, IntegrityWarning, SubmissionFailed, SubmittedDialog,
  SubmittingDialog,
} from './TestDialogs';

/** How a submission began: the learner's finish, the integrity watch, or the clock. */
type Trigger = 'user' | 'auto' | 'time';
type Phase = 'prompt' | 'running' | 'submitting' | 'failed' | 'done';

export interface TestSessionProps {
  test: TestRow;
  questions: TestQuestion[];
  attemptId: string;
  userId: number;
  roleId: number;
  saved: SavedTestState | null;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const online = () => typeof navigator === 'undefined' || navigator.onLine;

function initialProgress(questions: TestQuestion[], saved: SavedTestState | null) {
  const first = questions[0].id;
  if (!saved) return { current: 0, answers: {} as Record<string, string>, visited: new Set([first]), warnings: 0 };
  const current = Math.min(saved.selectedQuestion, questions.length - 1);
  const answers = { ...saved.completedQuestions };
  if (saved.selectedOption !== '') answers[questions[current].id] = saved.selectedOption;
  return { current, answers, visited: new Set([...saved.attemptedQuestions, questions[current].id, first]), warnings: saved.alerts };
}

export function TestSession({ test, questions, attemptId, userId, roleId, saved }: TestSessionProps) {
  const router = useRouter();
  const learner = roleId === 3;
  const start = useMemo(() => initialProgress(questions, saved), [questions, saved]);
  // A saved attempt whose time had run out is handed in at once, never given a new full time.
  const expired = saved !== null && saved.timeLeft <= 0;
  const [phase, setPhase] = useState<Phase>(expired ? 'submitting' : 'prompt');
  const [damaged, setDamaged] = useState(false);
  const [current, setCurrent] = useState(start.current);
  const [answers, setAnswers] = useState(start.answers);
  const [visited, setVisited] = useState(start.visited);
  const [warnings, setWarnings] = useState(start.warnings);
  const [timeLeft, setTimeLeft] = useState(() =>
    saved && saved.timeLeft > 0 ? Math.floor(saved.timeLeft) : expired ? 0 : durationSeconds(test.ot_duration),
  );
  const [warning, setWarning] = useState<string | null>(null);
  const [askExit, setAskExit] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [trigger, setTrigger] = useState<Trigger>('user');
  const [submittedOffline, setSubmittedOffline] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const narrow = useMediaQuery('(max-width: 959.98px)') ?? false;

  const live = useRef({ current, answers, visited, warnings, timeLeft, phase });
  live.current = { current, answers, visited, warnings, timeLeft, phase };
  const finished = useRef(false);
  const submitting = useRef(false);

  const snapshot = useCallback((): SavedTestState => {
    const s = live.current;
    return {
      user_id: String(userId),
      attempt_id: attemptId,
      test_id: test.ot_id,
      timeLeft: s.timeLeft,
      selectedQuestion: s.current,
      selectedOption: s.answers[questions[s.current].id] ?? '',
      attemptedQuestions: [...s.visited],
      completedQuestions: s.answers,
      alerts: s.warnings,
    };
  }, [attemptId, questions, test.ot_id, userId]);
  const saver = useStateSaver(snapshot, () => finished.current || live.current.phase === 'prompt');

  const { tryEnterFullScreen, enterFullScreen, exitFullScreen } = useFullScreen(() => {
    if (live.current.phase === 'running') setAskExit(true);
  });

  const submit = useCallback(
    async (how: Trigger) => {
      if (submitting.current || finished.current) return;
      submitting.current = true;
      setTrigger(how);
      setPhase('submitting');
      setConfirming(false);
      setAskExit(false);
      setWarning(null);
      try {
        await withRetries(async () => {
          saver.flush();
          const s = live.current;
          const record = buildSubmissionRecord({
            userId,
            testId: test.ot_id,
            attemptId,
            durationMinutes: test.ot_duration,
            timeLeft: s.timeLeft,
            alerts: s.warnings,
            questions,
            answers: s.answers,
            current: { questionId: questions[s.current].id, answer: s.answers[questions[s.current].id] ?? '' },
          });
          await storeSubmission(userId, record);
          if (online()) {
            submissionSync.trigger().then(
              (r) => r.status === 'failed' && console.warn('[Test] Upload after submitting failed:', r.message),
              (e) => console.warn('[Test] Upload after submitting failed:', e),
            );
          }
        }, sleep, undefined, (e) => e instanceof UnreadableRecord);
      } catch (e) {
        console.error('[Test] Saving the submission failed:', e);
        setDamaged(e instanceof UnreadableRecord);
        setPhase('failed');
        submitting.current = false;
        return;
      }
      finished.current = true;
      submitting.current = false;
      removeTestState(attemptId);
      setPhase('done');
      await exitFullScreen().catch(() => undefined);
      if (online()) void router.push('/app/online_test');
      else setSubmittedOffline(true);
    },
    [attemptId, exitFullScreen, questions, router, saver, test.ot_duration, test.ot_id, userId],
  );

  // Handed in at once when the saved time had already run out.
  useEffect(() => {
    if (expired) void submit('time');
    // only on opening
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // The clock runs while the test does; at 0 the test is handed in without asking.
  useEffect(() => {
    if (phase !== 'running') return;
    const tick = setInterval(() => setTimeLeft((t) => Math.max(0, t - 1)), 1000);
    return () => clearInterval(tick);
  }, [phase]);
  useEffect(() => {
    if (phase === 'running' && timeLeft <= 0) void submit('time');
    else if (phase === 'running' && timeLeft % 10 === 0) saver.request();
  }, [phase, timeLeft, saver, submit]);

  useEffect(() => {
    if (phase === 'running') saver.request();
  }, [current, answers, warnings, phase, saver]);

  useEffect(() => {
    const hidden = () => {
      if (document.hidden) saver.request();
    };
    const leaving = (e: BeforeUnloadEvent) => {
      saver.flush();
      if (finished.current) return;
      e.preventDefault();
      e.returnValue = '';
    };
    document.addEventListener('visibilitychange', hidden);
    window.addEventListener('beforeunload', leaving);
    return () => {
      document.removeEventListener('visibilitychange', hidden);
      window.removeEventListener('beforeunload', leaving);
    };
  }, [saver]);

  useIntegrityWatch(learner && attemptId !== '' && phase === 'running', () => {
    const outcome = violationOutcome(live.current.warnings);
    if (outcome.kind === 'submit') {
      void submit('auto');
      return;
    }
    setWarnings(outcome.warnings);
    setWarning(outcome.message);
  });

  const begin = () => {
    setPhase('running');
    void tryEnterFullScreen();
  };

  const go = (index: number) => {
    const n = questions.length;
    const next = ((index % n) + n) % n;
    setCurrent(next);
    setVisited((v) => (v.has(questions[next].id) ? v : new Set([...v, questions[next].id])));
    setPaletteOpen(false);
  };

  const answer = (value: string) => {
    if (live.current.phase !== 'running' || live.current.timeLeft <= 0) return;
    const id = questions[live.current.current].id;
    setAnswers((a) => ({ ...a, [id]: value }));
  };

  const finishAsked = () => {
    if (live.current.phase !== 'running') return;
    setAskExit(false);
    setConfirming(true);
  };

  const confirmFinish = () => {
    if (learner) {
      void submit('user');
      return;
    }
    // Staff preview the test: nothing is kept.
    finished.current = true;
    setConfirming(false);
    setPhase('done');
    removeTestState(attemptId);
    void exitFullScreen().catch(() => undefined);
    void router.push({ pathname: '/test/view', query: { ot_id: test.ot_id } });
  };

  const answered = questions.filter((q) => !isAnswerEmpty(answers[q.id], q.type)).length;
  const locked = phase !== 'running' || timeLeft <= 0;
  const question = questions[current];
  const title = testTitle(test.ot_title);
  const hint = timeLeftHint(timeLeft);
  const autoDetails = trigger !== 'user' || timeLeft <= 0;
  const palette = (
    <QuestionPalette questions={questions} current={current} answers={answers} visited={visited} onChoose={go} />
  );

  return (
    <Stack gap="md" p="md" className="test-page" maw={1280} mx="auto">
      <Paper withBorder p="sm" radius="md" className="test-header">
        <Group justify="space-between" wrap="wrap" gap="sm">
          <Title order={1} size="h3">
            {title}
          </Title>
          <Group gap="lg" wrap="wrap">
            <Text size="sm">
              Questions: <b className="count-questions">{questions.length}</b>
            </Text>
            <Text size="sm">
              Answered: <b className="count-answered">{answered}</b>
            </Text>
            <Text size="sm">
              Attempted: <b className="count-attempted">{visited.size}</b>
            </Text>
            <Group gap={4} className="test-timer" c={timeLeft <= 300 ? 'red' : undefined}>
              <IconClock size={iconSize.inline} aria-hidden="true" />
              <Text size="sm" fw={600} role="timer">
                Time left: {formatTimeLeft(timeLeft)}
              </Text>
              <VisuallyHidden aria-live="polite" className="time-hint">
                {hint}
              </VisuallyHidden>
            </Group>
            {narrow ? (
              <ActionIcon variant="default" size="lg" aria-label="Question palette" onClick={() => setPaletteOpen(true)}>
                <IconListCheck size={iconSize.nav} />
              </ActionIcon>
            ) : null}
            <Button color="red" onClick={finishAsked} disabled={phase !== 'running'}>
              {phase === 'submitting' ? 'Finishing...' : 'Finish Test'}
            </Button>
          </Group>
        </Group>
      </Paper>

      <Group align="flex-start" gap="md" wrap="nowrap">
        <Box style={{ flex: 1, minWidth: 0 }}>
          <QuestionView
            key={question.id}
            question={question}
            index={current}
            answer={answers[question.id] ?? ''}
            locked={locked}
            userId={String(userId)}
            testId={test.ot_id}
            onAnswer={answer}
            onPrevious={() => go(current - 1)}
            onNext={() => go(current + 1)}
          />
        </Box>
        {narrow ? null : (
          <Box w={280} style={{ flexShrink: 0 }}>
            <SectionCard title="Questions">{palette}</SectionCard>
          </Box>
        )}
      </Group>
      <Drawer opened={narrow && paletteOpen} onClose={() => setPaletteOpen(false)} position="right" title="Questions" closeButtonProps={{ 'aria-label': 'Close' }}>
        {palette}
      </Drawer>

      <FullScreenPrompt opened={phase === 'prompt'} onOk={begin} />
      <IntegrityWarning message={phase === 'running' ? warning : null} onClose={() => setWarning(null)} />
      <ExitFullScreenDialog
        opened={askExit && phase === 'running'}
        onContinue={() => {
          setAskExit(false);
          void enterFullScreen().catch(() => undefined);
        }}
        onFinish={finishAsked}
      />
      <FinishConfirm
        opened={confirming && phase === 'running'}
        counts={{ total: questions.length, visited: visited.size, answered }}
        onConfirm={confirmFinish}
        onCancel={() => setConfirming(false)}
      />
      <SubmittingDialog opened={phase === 'submitting'} timeUp={trigger === 'time'} />
      <SubmissionFailed
        opened={phase === 'failed'}
        details={autoDetails || damaged ? { title, testId: test.ot_id, attemptId } : null}
        busy={false}
        damaged={damaged}
        onTryAgain={() => void submit(trigger)}
        onBack={trigger === 'user' && timeLeft > 0 ? () => setPhase('running') : null}
      />
      <SubmittedDialog opened={submittedOffline} timeUp={trigger === 'time'} onOkay={() => void router.push('/app/online_test')} />
    </Stack>
  );
}
