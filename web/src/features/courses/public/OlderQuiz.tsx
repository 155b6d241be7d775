// The quiz of the older lesson pages: sign-in first, the questions against the clock, the score
// counted here and saved online or kept as a pending result offline.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Button, Checkbox, Group, Image, Radio, Stack, Text, Title } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { EmptyState, LoadingState, SectionCard } from '@/ui';
import { IconClock, IconListCheck, IconMoodEmpty, IconWifiOff, iconSize } from '@/ui/icons';
import QuizSignInForm from '@/features/courses/public/QuizSignInForm';
import { OfflineNotice } from '@/features/courses/lesson/OfflineNotice';
import { QuizResults, type ResultItem } from '@/features/courses/lesson/QuizResults';
import { AlreadyTaken, LastScore, QuestionHeader, useQuizCountdown } from '@/features/courses/lesson/quizParts';
import { useToast } from '@/components/Toast';
import { hasAuthToken } from '@/lib/auth/token';
import { currentUserId } from '@/lib/auth/currentUser';
import { errorText } from '@/lib/api/errorText';
import { connectivity } from '@/lib/cache/connectivity';
import { useOnline } from '@/lib/cache/useOnline';
import { countdownLabel } from '@/features/courses/lesson/lesson';
import { durationSeconds, pageScore, pick, type OlderQuestion } from '@/features/courses/publicCourse';
import { fetchOlderQuiz, fetchOlderQuizResult, saveOlderQuizResult } from '@/features/courses/publicQueries';
import { saveQuizResultOffline } from '@/lib/results/quizOffline';
import { counted } from '@/lib/counted';

export const notDownloadedText = "This quiz hasn't been downloaded, so it isn't available offline. Reconnect to load it.";

type Screen = { name: 'details' } | { name: 'questions' } | { name: 'results'; correct: number; chosen: Record<string, number[]> };

const noReply = (e: unknown) => !(e as { response?: unknown } | null)?.response;

export interface OlderQuizProps {
  quizId: string | number;
  title: string;
  /** The lesson's duration text: "h:mm:ss", "mm:ss" or seconds. */
  duration: string;
}

export function OlderQuiz(props: OlderQuizProps) {
  if (!hasAuthToken()) {
    return (
      <SectionCard className="older-quiz" data-screen="sign-in" maw={480} mx="auto">
        <QuizSignInForm />
      </SectionCard>
    );
  }
  return <SignedInQuiz {...props} />;
}

function SignedInQuiz({ quizId, title, duration }: OlderQuizProps) {
  const online = useOnline();
  const { showToast } = useToast();
  const queryClient = useQueryClient();
  const seconds = durationSeconds(duration);
  const questions = useQuery({ queryKey: ['older-quiz', 'questions', String(quizId)], queryFn: () => fetchOlderQuiz(quizId), retry: false });
  const last = useQuery({ queryKey: ['older-quiz', 'result', String(quizId)], queryFn: () => fetchOlderQuizResult(quizId), retry: false });
  const [screen, setScreen] = useState<Screen>({ name: 'details' });
  const [index, setIndex] = useState(0);
  const [chosen, setChosen] = useState<Record<string, number[]>>({});
  const [startedAt, setStartedAt] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  const chosenRef = useRef(chosen);
  chosenRef.current = chosen;
  const attempt = useRef<{ startedAt: number; finished: boolean } | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  const list: OlderQuestion[] = questions.data ?? [];

  const finish = useCallback(async () => {
    const a = attempt.current;
    if (!a || a.finished) return;
    a.finished = true;
    setBusy(true);
    const picked = chosenRef.current;
    const correct = pageScore(list, picked);
    const result = { quiz_id: Number(quizId), total_questions: list.length, correct_answers: correct };
    const keep = () => saveQuizResultOffline({ ...result, user_id: currentUserId() });
    try {
      if (!connectivity.isOnline() || navigator.onLine === false) await keep();
      else {
        await saveOlderQuizResult(result);
        void queryClient.invalidateQueries({ queryKey: ['older-quiz', 'result', String(quizId)] });
      }
    } catch (e) {
      // queued by the request queue: it is sent when the connection returns
      if ((e as { __QUEUED_REQUEST__?: boolean } | null)?.__QUEUED_REQUEST__) {
        /* nothing more to do */
      } else if (noReply(e)) await keep();
      else showToast('error', errorText(e));
    }
    if (!live.current) return;
    setBusy(false);
    setScreen({ name: 'results', correct, chosen: picked });
  }, [list, quizId, queryClient, showToast]);

  // at zero the quiz ends with the answers given so far
  const left = useQuizCountdown(screen.name === 'questions', startedAt, seconds, () => void finish());

  if (questions.isLoading) return <LoadingState label="Loading quiz…" />;
  if (questions.isError) {
    if (!online || navigator.onLine === false) {
      return (
        <SectionCard className="offline-notice" data-state="offline">
          <EmptyState icon={<IconWifiOff size={iconSize.state} stroke={1.5} />} title="You're offline" message={notDownloadedText} />
        </SectionCard>
      );
    }
    return <OfflineNotice subject="quiz" online error={errorText(questions.error)} onRetry={() => void questions.refetch()} />;
  }
  if (!list.length) return <EmptyState icon={<IconMoodEmpty size={iconSize.state} stroke={1.5} />} title="No questions yet" message="This quiz has no questions available." />;

  if (screen.name === 'results') {
    const items: ResultItem[] = list.map((q) => ({ text: q.title, options: q.options, chosen: screen.chosen[String(q.id)] ?? [], correct: q.correct }));
    return <QuizResults correct={screen.correct} total={list.length} items={items} onRetake={() => setScreen({ name: 'details' })} />;
  }

  if (screen.name === 'questions') {
    const q = list[index];
    const mine = chosen[String(q.id)] ?? [];
    const choose = (n: number) => setChosen((c) => ({ ...c, [String(q.id)]: pick(c[String(q.id)] ?? [], n, q.multiple) }));
    const lastOne = index === list.length - 1;
    return (
      <SectionCard className="older-quiz" data-screen="questions">
        <QuestionHeader index={index} count={list.length} secondsLeft={left} />
        <Text fw={600} mb="sm" className="quiz-question">{`${index + 1}. ${q.title}`}</Text>
        {q.image ? <Image src={q.image} alt={`Question ${index + 1}`} mah={240} fit="contain" mb="sm" /> : null}
        <Stack gap="xs" mb="md" role={q.multiple ? 'group' : 'radiogroup'} aria-label={`Question ${index + 1}`}>
          {q.options.map((o, i) => {
            const label = (
              <Group gap="xs" wrap="nowrap">
                <span>{o}</span>
                {q.optionImages[i] ? <Image src={q.optionImages[i]} alt={o} h={60} w="auto" fit="contain" /> : null}
              </Group>
            );
            const checked = mine.includes(i + 1);
            // a radio cannot be cleared by the user, so single choice stays a checkbox that replaces
            return q.multiple ? (
              <Checkbox key={i} label={label} aria-label={o} checked={checked} onChange={() => choose(i + 1)} disabled={busy} />
            ) : (
              <Radio key={i} label={label} aria-label={o} checked={checked} onChange={() => undefined} onClick={() => choose(i + 1)} disabled={busy} />
            );
          })}
        </Stack>
        <Group>
          {index > 0 ? (
            <Button variant="default" onClick={() => setIndex((i) => i - 1)} disabled={busy}>
              Previous
            </Button>
          ) : null}
          <Button onClick={() => (lastOne ? void finish() : setIndex((i) => i + 1))} loading={busy} disabled={busy}>
            {lastOne ? 'Check results' : 'Submit & next'}
          </Button>
        </Group>
      </SectionCard>
    );
  }

  const prev = last.data?.completed ? last.data : null;
  const start = () => {
    attempt.current = { startedAt: Date.now(), finished: false };
    setChosen({});
    setIndex(0);
    setStartedAt(attempt.current.startedAt);
    setScreen({ name: 'questions' });
  };
  return (
    <SectionCard className="older-quiz" data-screen="details">
      <Title order={2} fz="lg" mb={4}>
        {title || 'Quiz'}
      </Title>
      <Group gap="xl" mb="md">
        {seconds ? (
          <Group gap={6}>
            <IconClock size={iconSize.inline} />
            <Text size="sm">Time limit</Text>
            <Text size="sm" fw={600}>
              {countdownLabel(seconds)}
            </Text>
          </Group>
        ) : null}
        <Group gap={6}>
          <IconListCheck size={iconSize.inline} />
          <Text size="sm">Questions</Text>
          <Text size="sm" fw={600}>
            {counted(list.length, 'question')}
          </Text>
        </Group>
        {prev ? <LastScore correct={prev.correct} total={prev.total} /> : null}
      </Group>
      {prev ? <AlreadyTaken /> : null}
      <Button onClick={start}>Start quiz</Button>
    </SectionCard>
  );
}
