// Small pieces the Tests tab's sections share: a figure card, a band badge, a sort picker.
import type { ReactNode } from 'react';
import { Paper, Text } from '@mantine/core';
import { SelectField, StatusBadge } from '@/ui';
import { bandLabels, bandOf, bandTones } from '@/features/placement/bands';

export const whole = (n: number | null | undefined) => (n === null || n === undefined ? '—' : String(Math.round(n)));

export function Figure({ title, value, note }: { title: string; value: ReactNode; note?: ReactNode }) {
  return (
    <Paper withBorder p="sm" className="report-figure">
      <Text size="sm" c="dimmed">{title}</Text>
      <Text fw={700} fz="xl">{value}</Text>
      {note ? <Text size="xs" c="dimmed">{note}</Text> : null}
    </Paper>
  );
}

export function BandBadge({ score }: { score: number }) {
  const b = bandOf(score);
  return <StatusBadge tone={bandTones[b]}>{bandLabels[b]}</StatusBadge>;
}

export function SortPicker<T extends string>({ label, value, onChange, choices }: {
  label: string; value: T; onChange: (v: T) => void; choices: { value: T; label: string }[];
}) {
  return (
    <SelectField
      aria-label={label}
      size="xs"
      w={170}
      allowDeselect={false}
      data={choices}
      value={value}
      onChange={(v) => v && onChange(v as T)}
    />
  );
}
