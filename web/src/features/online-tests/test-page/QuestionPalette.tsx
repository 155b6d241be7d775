import { SimpleGrid, UnstyledButton } from '@mantine/core';
import { isAnswerEmpty, type TestQuestion } from '@/features/online-tests';

export type PaletteMark = 'answered' | 'visited' | 'unvisited';

const labels: Record<PaletteMark, string> = {
  answered: 'answered',
  visited: 'visited, not answered',
  unvisited: 'not visited',
};
const borders: Record<PaletteMark, string> = {
  answered: 'var(--mantine-color-green-6)',
  visited: 'var(--mantine-color-red-6)',
  unvisited: 'var(--mantine-color-gray-4)',
};

export function paletteMark(q: TestQuestion, answers: Readonly<Record<string, string>>, visited: ReadonlySet<string>): PaletteMark {
  if (!isAnswerEmpty(answers[q.id], q.type)) return 'answered';
  return visited.has(q.id) ? 'visited' : 'unvisited';
}

export interface QuestionPaletteProps {
  questions: readonly TestQuestion[];
  current: number;
  answers: Readonly<Record<string, string>>;
  visited: ReadonlySet<string>;
  onChoose: (index: number) => void;
}

/** Numbered buttons, one per question, bordered by whether it was answered or visited. */
export function QuestionPalette({ questions, current, answers, visited, onChoose }: QuestionPaletteProps) {
  return (
    <SimpleGrid cols={5} spacing="xs" className="question-palette">
      {questions.map((q, i) => {
        const mark = paletteMark(q, answers, visited);
        return (
          <UnstyledButton
            key={q.id}
            aria-label={`Question ${i + 1}, ${labels[mark]}`}
            aria-current={i === current ? 'step' : undefined}
            data-mark={mark}
            onClick={() => onChoose(i)}
            style={{
              border: `2px solid ${borders[mark]}`,
              borderRadius: 'var(--mantine-radius-sm)',
              textAlign: 'center',
              fontWeight: i === current ? 700 : 500,
              background: i === current ? 'var(--mantine-primary-color-light)' : undefined,
              padding: '6px 0',
            }}
          >
            {i + 1}
          </UnstyledButton>
        );
      })}
    </SimpleGrid>
  );
}
