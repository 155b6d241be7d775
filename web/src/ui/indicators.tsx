import type { ReactNode } from 'react';
import { Badge, Group, Progress, Text } from '@mantine/core';

export type Tone = 'neutral' | 'info' | 'success' | 'warning' | 'danger';
const toneColour: Record<Tone, string> = { neutral: 'gray', info: 'blue', success: 'green', warning: 'yellow', danger: 'red' };

/** A short state word: "Passed", "Draft", "Offline". */
export function StatusBadge({ tone = 'neutral', children, leftSection }: { tone?: Tone; children: ReactNode; leftSection?: ReactNode }) {
  return (
    // never narrower than its word: a squeezed table column or row would cut it to "Upco…"
    <Badge color={toneColour[tone]} variant="light" radius="sm" leftSection={leftSection} tt="none" miw="max-content" styles={{ root: { flexShrink: 0, maxWidth: 'none' }, label: { overflow: 'visible' } }}>
      {children}
    </Badge>
  );
}

export interface ProgressBarProps {
  /** 0 to 100; values outside are clamped. */
  value: number;
  /** Names the bar for assistive technology and shows above it. */
  label: string;
  /** Shows the rounded percentage beside the label. */
  showValue?: boolean;
  tone?: Tone;
  /** Stripes moving while work goes on. */
  active?: boolean;
}

/** How far a long piece of work has come. */
export function ProgressBar({ value, label, showValue = true, tone = 'info', active }: ProgressBarProps) {
  const v = Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : 0;
  return (
    <div className="kit-progress">
      <Group justify="space-between" mb={4} gap="xs">
        <Text size="sm">{label}</Text>
        {showValue ? (
          <Text size="sm" c="dimmed">{`${Math.round(v)}%`}</Text>
        ) : null}
      </Group>
      <Progress.Root size="md" radius="xl">
        <Progress.Section
          value={v}
          color={tone === 'info' ? undefined : toneColour[tone]}
          striped={active}
          animated={active}
          aria-label={label}
        />
      </Progress.Root>
    </div>
  );
}
