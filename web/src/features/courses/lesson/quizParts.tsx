// Pieces both quiz flows draw the same way: the clock, the question header and the last score.
import { useEffect, useRef, useState } from 'react';
import { Alert, Group, Progress, Text } from '@mantine/core';
import { countdownLabel, percentOf, scoreTone } from '@/features/courses/lesson/lesson';

/**
 * Seconds left of a quiz started at `startedAt` (ms) that lasts `seconds`; `onZero` runs when the
 * time is up. Without a limit it stays 0 and never ends the quiz.
 */
export function useQuizCountdown(running: boolean, startedAt: number | null, seconds: number, onZero: () => void): number {
  const [left, setLeft] = useState(seconds);
  const end = useRef(onZero);
  end.current = onZero;
  useEffect(() => {
    if (!running || !seconds || startedAt === null) return;
    const deadline = startedAt + seconds * 1000;
    const tick = () => {
      const rest = Math.max(0, Math.ceil((deadline - Date.now()) / 1000));
      setLeft(rest);
      if (rest <= 0) end.current();
    };
    tick();
    const t = setInterval(tick, 1000);
    return () => clearInterval(t);
  }, [running, startedAt, seconds]);
  return seconds ? left : 0;
}

/** "Question {i} of {n}", the clock and the progress bar over a question. */
export function QuestionHeader({ index, count, secondsLeft }: { index: number; count: number; secondsLeft: number }) {
  return (
    <>
      <Group justify="space-between" mb="xs">
        <Text fw={600} size="sm">{`Question ${index + 1} of ${count}`}</Text>
        <Text size="sm" ff="monospace" className="quiz-countdown" aria-label="Time left">
          {countdownLabel(secondsLeft)}
        </Text>
      </Group>
      <Progress value={((index + 1) / count) * 100} mb="md" aria-label="Quiz progress" />
    </>
  );
}

/** "Last score {c}/{t} ({p}%)" in the score's colour. */
export function LastScore({ correct, total }: { correct: number; total: number }) {
  const p = percentOf(correct, total);
  return (
    <Group gap={6} className="quiz-last-score">
      <Text size="sm">Last score</Text>
      <Text size="sm" fw={600} c={scoreTone(p)}>{`${correct}/${total} (${p}%)`}</Text>
    </Group>
  );
}

export function AlreadyTaken() {
  return (
    <Alert color="blue" variant="light" mb="md" title="You have already taken this quiz">
      Take it again any time to improve your score.
    </Alert>
  );
}
