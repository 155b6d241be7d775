// A course quiz graded by the server: details, the questions against the clock, then the results.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Alert, Button, Checkbox, Group, Stack, Text, Title } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { SectionCard } from '@/ui';
import { IconClock, IconListCheck, IconWifiOff, iconSize } from '@/ui/icons';
import { analytics } from '@/lib/analytics/analytics';
import { useOnline } from '@/lib/cache/useOnline';
import { chosenIndex, optionNumbers, quizMinutes, quizQuestions } from '@/features/courses/lesson/lesson';
import { lessonKeys, submitQuiz, useQuizAttempt, type QuizAttempt } from '@/features/courses/lessonQueries';
import type { TreeNode } from '@/features/courses/records';
import { QuizResults, type ResultItem } from './QuizResults';
import { AlreadyTaken, LastScore, QuestionHeader, useQuizCountdown } from './quizParts';
import { counted } from '@/lib/counted';

export const needsConnectionText = 'This quiz is graded on our servers, so submitting needs a connection. Reconnect to take it.';
export const queuedText = "You went offline mid-quiz, so this attempt couldn't be graded. Reconnect and retake it.";
export const submitFailedText = "Couldn't submit your answers. Please try again.";

type Screen = { name: 'details' } | { name: 'questions' } | { name: 'results'; attempt: QuizAttempt; chosen: Record<string, number[]> };

export function CourseQuiz({ node }: { node: TreeNode }) {
  const online = useOnline();
  const queryClient = useQueryClient();
  const questions = quizQuestions(node);
  const title = String(node.content?.title || node.title || 'Quiz');
  const seconds = Math.max(0, Math.floor(Number(node.content?.duration_seconds) || 0));
  const last = useQuizAttempt(node.id);
  const [screen, setScreen] = useState<Screen>({ name: 'details' });
  const [index, setIndex] = useState(0);
  const [chosen, setChosen] = useState<Record<string, number[]>>({});
  const [startedAt, setStartedAt] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const chosenRef = useRef(chosen);
  chosenRef.current = chosen;
  const attempt = useRef<{ startedAt: Date; submitted: boolean } | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const submit = useCallback(async () => {
    const a = attempt.current;
    if (!a || a.submitted) return;
    a.submitted = true;
    setBusy(true);
    const answers = questions.map((q) => ({ question_id: q.id, chosen_index: chosenIndex(chosenRef.current[String(q.id)] ?? []) }));
    try {
      const result = await submitQuiz({ node_id: node.id, started_at: a.startedAt.toISOString(), answers });
      if (!live.current) return;
      setScreen({ name: 'results', attempt: result, chosen: chosenRef.current });
      void queryClient.invalidateQueries({ queryKey: ['courses', 'dashboard'] });
      void queryClient.invalidateQueries({ queryKey: ['courses', 'subjects'] });
      void queryClient.invalidateQueries({ queryKey: lessonKeys.quiz(node.id) });
      void analytics.capture('quiz.submitted', { quiz_id: node.id, quiz_title: title, correct_answers: result.correct, total_questions: result.total });
    } catch (e) {
      if (!live.current) return;
      setMessage((e as { __QUEUED_REQUEST__?: boolean } | null)?.__QUEUED_REQUEST__ ? queuedText : submitFailedText);
      setScreen({ name: 'details' });
    } finally {
      if (live.current) setBusy(false);
    }
  }, [node.id, questions, queryClient, title]);

  // at zero the answers given so far are submitted
  const left = useQuizCountdown(screen.name === 'questions', startedAt, seconds, () => void submit());

  const start = () => {
    if (!online) {
      setMessage(needsConnectionText);
      return;
    }
    setMessage(null);
    attempt.current = { startedAt: new Date(), submitted: false };
    setChosen({});
    setIndex(0);
    setStartedAt(attempt.current.startedAt.getTime());
    setScreen({ name: 'questions' });
    void analytics.capture('quiz.started', { quiz_id: node.id, quiz_title: title });
  };

  if (screen.name === 'results') {
    const items: ResultItem[] = questions.map((q) => ({
      text: q.text,
      options: q.options,
      chosen: optionNumbers(screen.chosen[String(q.id)] ?? []),
      correct: optionNumbers(screen.attempt.correctByQuestion[String(q.id)] ?? ''),
    }));
    return <QuizResults correct={screen.attempt.correct} total={screen.attempt.total} items={items} onRetake={() => setScreen({ name: 'details' })} />;
  }

  if (screen.name === 'questions') {
    const q = questions[index];
    const picked = chosen[String(q.id)] ?? [];
    const toggle = (n: number) =>
      setChosen((c) => {
        const now = c[String(q.id)] ?? [];
        return { ...c, [String(q.id)]: now.includes(n) ? now.filter((x) => x !== n) : [...now, n] };
      });
    const lastOne = index === questions.length - 1;
    return (
      <SectionCard className="course-quiz" data-screen="questions">
        <QuestionHeader index={index} count={questions.length} secondsLeft={left} />
        <Text fw={600} mb="sm" className="quiz-question">{`${index + 1}. ${q.text}`}</Text>
        <Stack gap="xs" mb="md">
          {q.options.map((o, i) => (
            <Checkbox key={i} label={o} checked={picked.includes(i + 1)} onChange={() => toggle(i + 1)} disabled={busy} />
          ))}
        </Stack>
        <Button onClick={() => (lastOne ? void submit() : setIndex((i) => i + 1))} loading={busy} disabled={busy}>
          {busy ? 'Submitting…' : lastOne ? 'Check results' : 'Submit & next'}
        </Button>
      </SectionCard>
    );
  }

  const prev = last.data ?? null;
  return (
    <SectionCard className="course-quiz" data-screen="details">
      <Title order={2} fz="lg" mb={4}>
        {title}
      </Title>
      <Text c="dimmed" size="sm" mb="md">{`${quizMinutes(seconds)} min · ${counted(questions.length, 'question')}`}</Text>
      <Group gap="xl" mb="md">
        <Group gap={6}>
          <IconClock size={iconSize.inline} />
          <Text size="sm">Time limit</Text>
          <Text size="sm" fw={600}>{`${quizMinutes(seconds)} min`}</Text>
        </Group>
        <Group gap={6}>
          <IconListCheck size={iconSize.inline} />
          <Text size="sm">Questions</Text>
          <Text size="sm" fw={600}>
            {questions.length}
          </Text>
        </Group>
        {prev ? <LastScore correct={prev.correct} total={prev.total} /> : null}
      </Group>
      {prev ? <AlreadyTaken /> : null}
      {message ? (
        <Alert color={message === needsConnectionText ? 'yellow' : 'red'} variant="light" mb="md" role="alert" icon={message === submitFailedText ? undefined : <IconWifiOff size={iconSize.inline} />}>
          {message}
        </Alert>
      ) : null}
      <Button onClick={start} disabled={!questions.length}>
        Start quiz
      </Button>
    </SectionCard>
  );
}
