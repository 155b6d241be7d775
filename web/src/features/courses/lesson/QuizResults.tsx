// The score of a finished quiz with each question's answer and, when wrong, the right one.
import { Button, Stack, Text, Title } from '@mantine/core';
import { SectionCard } from '@/ui';
import { IconRefresh, iconSize } from '@/ui/icons';
import { isCorrectAnswer, percentOf, scoreTone } from '@/features/courses/lesson/lesson';

export interface ResultItem {
  /** Plain text (entities already decoded). */
  text: string;
  options: string[];
  /** 1-based option numbers. */
  chosen: number[];
  correct: number[];
}

const textsOf = (options: string[], numbers: number[]) => numbers.map((n) => options[n - 1] ?? String(n)).join(', ');

export function QuizResults({ correct, total, items, onRetake }: { correct: number; total: number; items: ResultItem[]; onRetake: () => void }) {
  const p = percentOf(correct, total);
  return (
    <Stack gap="md" className="quiz-results">
      <SectionCard ta="center">
        <Title order={2} c={scoreTone(p)} className="quiz-percent">
          {`${p}%`}
        </Title>
        <Text fw={600}>{`You got ${correct} correct out of ${total}`}</Text>
        <Text size="sm" c="dimmed">
          Review the course material to expand your learning.
        </Text>
      </SectionCard>
      {items.map((q, i) => {
        const right = isCorrectAnswer(q.chosen, q.correct);
        return (
          <SectionCard key={i} className="quiz-result-item" data-correct={right ? 'yes' : 'no'}>
            <Text fw={600} size="sm">{`Question ${i + 1}`}</Text>
            <Text mb="xs">{q.text}</Text>
            <Text size="sm">
              <Text span fw={600}>
                Your answer:
              </Text>{' '}
              <span className="quiz-your-answer">{q.chosen.length ? textsOf(q.options, q.chosen) : '(no answer)'}</span>
            </Text>
            {right ? null : (
              <Text size="sm" c="green">
                <Text span fw={600}>
                  Correct:
                </Text>{' '}
                <span className="quiz-correct-answer">{textsOf(q.options, q.correct)}</span>
              </Text>
            )}
          </SectionCard>
        );
      })}
      <div>
        <Button leftSection={<IconRefresh size={iconSize.inline} />} onClick={onRetake}>
          Take quiz again
        </Button>
      </div>
    </Stack>
  );
}
