// The builder's side panels: section layout by dragging, the score with its tips, and the settings.
import dynamic from 'next/dynamic';
import { useFormContext, useWatch } from 'react-hook-form';
import { Button, Group, Stack, Text } from '@mantine/core';
import { FormNumberField, FormSelectField, LoadingState, SectionCard, StatusBadge, TextField } from '@/ui';
import { bandOf, pointsToStrong } from '@/features/placement/bands';
import { fontFamilies, type Resume, type ResumeScore, type ResumeTemplate, type ScorePartKey, type SectionKey } from '@/features/resume';
import type { StepKey } from './Steps';
import { counted } from '@/lib/counted';

// The drag-and-drop library loads when the layout tab is shown.
const SectionOrder = dynamic(() => import('./SectionOrder'), { ssr: false, loading: () => <LoadingState label="Loading sections" /> });

export function LayoutPanel({ onReorder, onInspire }: { onReorder: (order: SectionKey[]) => void; onInspire: () => void }) {
  const { control } = useFormContext<Resume>();
  const settings = useWatch({ control, name: 'settings' });
  return (
    <Stack gap="md">
      <SectionCard title="Layout">
        <Text size="sm" c="dimmed" mb="sm">
          Drag the section boxes to reorder them.
        </Text>
        <SectionOrder settings={settings} onReorder={onReorder} />
      </SectionCard>
      <SectionCard title="Get inspired">
        <Button variant="light" onClick={onInspire}>
          See example resumes
        </Button>
      </SectionCard>
    </Stack>
  );
}

const stepOfPart: Record<ScorePartKey, StepKey> = {
  contact: 'profile',
  summary: 'summary',
  education: 'educations',
  experience: 'projects',
  skills: 'skills',
  extras: 'certificates',
};

export function ScorePanel({ score, onOpen }: { score: ResumeScore; onOpen: (step: StepKey) => void }) {
  const left = pointsToStrong(score.score);
  const band = bandOf(score.score);
  return (
    <Stack gap="md">
      <SectionCard title="Resume score">
        <Group gap="sm" mb="xs">
          <Text size="xl" fw={700}>{`${score.score} / 100`}</Text>
          <StatusBadge tone={band === 'strong' ? 'success' : band === 'okay' ? 'warning' : 'danger'}>{band === 'strong' ? 'Strong' : band === 'okay' ? 'Okay' : 'Needs work'}</StatusBadge>
        </Group>
        <Text size="sm">{left > 0 ? `${counted(left, 'more point', 'more points')} make it Strong (65+).` : "It's Strong. Keep it up to date after each new project."}</Text>
        <Text size="sm" c="dimmed">
          It counts for 20% of your placement readiness.
        </Text>
      </SectionCard>
      <SectionCard title="What to fix">
        {score.tips.length === 0 ? (
          <Text size="sm">Nothing to fix right now.</Text>
        ) : (
          <Stack gap={4}>
            {score.tips.map((t) => (
              <Button key={`${t.part}:${t.text}`} variant="subtle" justify="flex-start" size="compact-sm" onClick={() => onOpen(stepOfPart[t.part])} styles={{ label: { whiteSpace: 'normal', textAlign: 'start' } }}>
                {t.text}
              </Button>
            ))}
          </Stack>
        )}
      </SectionCard>
      <SectionCard title="How it's worked out">
        <Stack gap={4}>
          {score.parts.map((p) => (
            <Group key={p.key} justify="space-between">
              <Text size="sm">{`${p.label} (${p.weight} points)`}</Text>
              <Text size="sm" c={p.shown ? undefined : 'dimmed'}>{p.shown ? `${Math.round(p.score)}%` : 'Switched off'}</Text>
            </Group>
          ))}
        </Stack>
        <Text size="xs" c="dimmed" mt="sm">
          {"Projects and work experience count as one part: the stronger of the two. Sections you switch off don't score."}
        </Text>
      </SectionCard>
    </Stack>
  );
}

const sizeChoices = [
  { value: 'Letter', label: 'Letter (US, Canada)' },
  { value: 'A4', label: 'A4 (other countries)' },
];
const fontChoices = [{ value: '', label: "The template's font" }, ...fontFamilies.map((f) => ({ value: f, label: f }))];

export function SettingsCard({ template, onUnlink }: { template: ResumeTemplate; onUnlink: () => void }) {
  const { control, setValue } = useFormContext<Resume>();
  const settings = useWatch({ control, name: 'settings' });
  return (
    <SectionCard title="Settings">
      <Stack gap="sm">
        <Group grow align="flex-end">
          <TextField
            type="color"
            label="Theme colour"
            value={/^#[0-9a-f]{6}$/i.test(settings.themeColor) ? settings.themeColor : template.accentColor}
            onChange={(e) => setValue('settings.themeColor', e.currentTarget.value, { shouldDirty: true })}
          />
          <FormNumberField control={control} name="settings.fontSize" label="Font size (pt)" min={0} max={20} step={0.5} description="0 keeps the template's size." />
        </Group>
        <Group grow>
          <FormSelectField control={control} name="settings.documentSize" label="Document size" data={sizeChoices} allowDeselect={false} />
          <FormSelectField control={control} name="settings.fontFamily" label="Font family" data={fontChoices} allowDeselect={false} />
        </Group>
        {settings.entry ? (
          <Group justify="space-between">
            <Text size="sm">{`Made for ${settings.entry.name}: it shows on that page in Placement Prep.`}</Text>
            <Button size="xs" variant="default" onClick={onUnlink}>
              Unlink
            </Button>
          </Group>
        ) : null}
      </Stack>
    </SectionCard>
  );
}
