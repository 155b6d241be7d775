// The question palette, grouped by section: current, answered and marked at a glance.
import { Button, Group, Stack, Text } from '@mantine/core';
import type { RunnerQuestion } from '@/features/placement/runner/runner';

export interface PaletteProps {
  questions: RunnerQuestion[];
  current: number;
  answered: (q: RunnerQuestion) => boolean;
  marked: Set<string>;
  onJump: (index: number) => void;
  disabled: boolean;
}

export function Palette({ questions, current, answered, marked, onJump, disabled }: PaletteProps) {
  const sections: { id: string; title: string; items: { q: RunnerQuestion; i: number }[] }[] = [];
  questions.forEach((q, i) => {
    let s = sections.find((x) => x.id === q.sectionId);
    if (!s) sections.push((s = { id: q.sectionId, title: q.sectionTitle, items: [] }));
    s.items.push({ q, i });
  });
  return (
    <nav aria-label="Questions" className="runner-palette">
      <Stack gap="sm">
        {sections.map((s) => (
          <div key={s.id}>
            <Group justify="space-between" mb={4}>
              <Text fw={600} size="sm">{s.title}</Text>
              {sections.length > 1 ? (
                <Text size="xs" c="dimmed">{`${s.items.filter(({ q }) => answered(q)).length}/${s.items.length} answered`}</Text>
              ) : null}
            </Group>
            <Group gap={6}>
              {s.items.map(({ q, i }) => {
                const done = answered(q);
                const flag = marked.has(q.key);
                const states = [done ? 'answered' : 'not answered', flag ? 'marked for review' : ''].filter(Boolean).join(', ');
                return (
                  <Button
                    key={q.key}
                    size="compact-sm"
                    w={36}
                    variant={i === current ? 'filled' : done ? 'light' : 'default'}
                    color={flag ? 'yellow' : done ? 'green' : undefined}
                    aria-current={i === current ? 'step' : undefined}
                    aria-label={`Question ${i + 1}, ${states}`}
                    data-state={states}
                    disabled={disabled}
                    onClick={() => onJump(i)}
                  >
                    {i + 1}
                  </Button>
                );
              })}
            </Group>
          </div>
        ))}
      </Stack>
    </nav>
  );
}
