// Steps 5–7 on screen: the answers scored, the insights asked for, the report built.
import { useEffect, useState } from 'react';
import { Alert, Button, Loader, Paper, Stack, Text, ThemeIcon, Timeline, Title } from '@mantine/core';
import { IconBulb, IconCheck } from '@/ui/icons';

export const interviewTips = [
  'Structure stories with STAR: Situation, Task, Action, Result.',
  'Pausing for a second before answering reads as confidence, not hesitation.',
  'Put numbers in your answers: how many users, how much faster, how big the team was.',
  'Look at the camera lens, not the screen, to keep eye contact.',
  'End each answer with what you learned or what you would do differently.',
];

export interface Progress {
  answersDone: number;
  answers: number;
  insightsDone: number;
  insights: number;
  building: boolean;
  saveError: string | null;
}

export function ReviewProgress({ p, onRetrySave }: { p: Progress; onRetrySave: () => void }) {
  const [tip, setTip] = useState(0);
  useEffect(() => {
    const t = setInterval(() => setTip((i) => (i + 1) % interviewTips.length), 5000);
    return () => clearInterval(t);
  }, []);
  const step = p.building ? 2 : p.answersDone >= p.answers ? 1 : 0;
  const dot = (i: number) => (i < step ? <IconCheck size={12} aria-hidden /> : i === step ? <Loader size={12} /> : null);
  return (
    <Stack gap="lg" maw={640} mx="auto" py="xl" className="interview-review">
      <Stack gap={4}>
        <Title order={1} fz="h2">Velda is reviewing your interview</Title>
        <Text c="dimmed">This usually takes under a minute. Please keep this tab open.</Text>
      </Stack>
      <Timeline active={step} bulletSize={22}>
        <Timeline.Item bullet={dot(0)} title="Transcribing and scoring your answers">
          <Text size="sm" c="dimmed">{`${p.answersDone} of ${p.answers} answers`}</Text>
        </Timeline.Item>
        <Timeline.Item bullet={dot(1)} title="Measuring communication, confidence and presence">
          <Text size="sm" c="dimmed">{`${p.insightsDone} of ${p.insights} insights`}</Text>
        </Timeline.Item>
        <Timeline.Item bullet={dot(2)} title="Building your report">
          <Text size="sm" c="dimmed">You will be redirected automatically</Text>
        </Timeline.Item>
      </Timeline>
      {p.saveError ? (
        <Alert color="red" title={p.saveError}>
          <Button size="xs" mt="xs" onClick={onRetrySave}>
            Try again
          </Button>
        </Alert>
      ) : null}
      <Paper withBorder p="md" radius="md">
        <Stack gap={4}>
          <ThemeIcon variant="light" size="sm" aria-hidden>
            <IconBulb size={14} />
          </ThemeIcon>
          <Text size="sm" aria-live="polite">{interviewTips[tip]}</Text>
        </Stack>
      </Paper>
    </Stack>
  );
}
