// "Time this attempt": a target of 15 to 60 minutes, a custom 1–180, or a stopwatch. The last
// choice is preselected; the practice page and the contest layout's header both open it.
import { useEffect, useState } from 'react';
import { Button, Group, Radio, SegmentedControl, Stack, Text } from '@mantine/core';
import { Dialog, NumberField } from '@/ui';
import {
  clampMinutes, customRange, defaultCustomMinutes, defaultTarget, readTimerChoice, targetMinutes, type TimerChoice,
} from '@/features/practice';

type Mode = 'target' | 'custom' | 'stopwatch';

interface Draft {
  mode: Mode;
  target: number;
  custom: number | string;
}

function draftOf(choice: TimerChoice | null): Draft {
  const d: Draft = { mode: 'target', target: defaultTarget, custom: defaultCustomMinutes };
  if (choice?.kind === 'stopwatch') return { ...d, mode: 'stopwatch' };
  if (choice?.kind === 'countdown') {
    return (targetMinutes as readonly number[]).includes(choice.minutes) ? { ...d, target: choice.minutes } : { ...d, mode: 'custom', custom: choice.minutes };
  }
  return d;
}

export function choiceOf(d: Draft): TimerChoice {
  if (d.mode === 'stopwatch') return { kind: 'stopwatch' };
  return { kind: 'countdown', minutes: d.mode === 'target' ? d.target : clampMinutes(Number(d.custom)) };
}

export interface TimerDialogProps {
  opened: boolean;
  onClose: () => void;
  onStart: (choice: TimerChoice) => void;
}

export function TimerDialog({ opened, onClose, onStart }: TimerDialogProps) {
  const [draft, setDraft] = useState<Draft>(() => draftOf(null));
  useEffect(() => {
    if (opened) setDraft(draftOf(readTimerChoice()));
  }, [opened]);
  const set = (patch: Partial<Draft>) => setDraft((d) => ({ ...d, ...patch }));
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title="Time this attempt"
      size="md"
      actions={
        <>
          <Button variant="default" onClick={onClose}>
            Cancel
          </Button>
          <Button
            onClick={() => {
              onStart(choiceOf(draft));
              onClose();
            }}
          >
            Start timer
          </Button>
        </>
      }
    >
      <Text size="sm" c="dimmed">
        Pick a target so you don&apos;t lose track of time, or run a free-form stopwatch.
      </Text>
      <Radio.Group value={draft.mode} onChange={(v) => set({ mode: v as Mode })} aria-label="Timer kind">
        <Stack gap="sm">
          <Radio value="target" label="Set a target" />
          {draft.mode === 'target' ? (
            <SegmentedControl
              aria-label="Target minutes"
              value={String(draft.target)}
              onChange={(v) => set({ target: Number(v) })}
              data={targetMinutes.map((m) => ({ value: String(m), label: `${m} min` }))}
            />
          ) : null}
          <Radio value="custom" label="Custom" />
          {draft.mode === 'custom' ? (
            <Group gap="xs" align="flex-end">
              <NumberField
                label="Minutes"
                min={customRange.min}
                max={customRange.max}
                clampBehavior="blur"
                allowDecimal={false}
                value={draft.custom}
                onChange={(v) => set({ custom: v })}
                onBlur={() => set({ custom: clampMinutes(Number(draft.custom)) })}
                w={120}
              />
              <Text size="sm" c="dimmed" pb={6}>{`${customRange.min}–${customRange.max} min`}</Text>
            </Group>
          ) : null}
          <Radio value="stopwatch" label="Just a stopwatch" description="counts up" />
        </Stack>
      </Radio.Group>
    </Dialog>
  );
}
