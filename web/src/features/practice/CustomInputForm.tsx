// "Run my input": one checked field per parameter and the optional expected value.
import { useEffect, useRef } from 'react';
import { Button, Group, Stack, Text } from '@mantine/core';
import { SectionCard, TextField } from '@/ui';
import { checkField, type InputField } from '@/features/practice';

export interface CustomInputState {
  values: Record<string, string>;
  expected: string;
}

export function initialCustomInput(fields: readonly InputField[]): CustomInputState {
  return { values: Object.fromEntries(fields.map((f) => [f.name, f.defaultText])), expected: '' };
}

/** The parsed values by name, or null while any field is invalid. */
export function parsedInput(fields: readonly InputField[], state: CustomInputState): Record<string, unknown> | null {
  const out: Record<string, unknown> = {};
  for (const f of fields) {
    const c = checkField(f, state.values[f.name] ?? '');
    if (!c.ok) return null;
    out[f.name] = c.value;
  }
  return out;
}

export interface CustomInputFormProps {
  fields: readonly InputField[];
  state: CustomInputState;
  onChange: (s: CustomInputState) => void;
  onRun: () => void;
  busy: boolean;
  /** Bumped each time the form is asked for, to focus its first field. */
  focusToken: number;
}

export function CustomInputForm({ fields, state, onChange, onRun, busy, focusToken }: CustomInputFormProps) {
  const first = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (focusToken) first.current?.focus();
  }, [focusToken]);
  const checks = fields.map((f) => checkField(f, state.values[f.name] ?? ''));
  const valid = checks.every((c) => c.ok);
  return (
    <SectionCard
      title="Run my input"
      actions={
        <Button size="xs" variant="subtle" onClick={() => onChange(initialCustomInput(fields))}>
          Reset fields
        </Button>
      }
    >
      <form
        aria-label="custom test case"
        onSubmit={(e) => {
          e.preventDefault();
          if (valid && !busy) onRun();
        }}
      >
        <Stack gap="sm">
          <Text size="xs" c="dimmed">
            custom test case
          </Text>
          {fields.map((f, i) => {
            const c = checks[i];
            return (
              <TextField
                key={f.name}
                ref={i === 0 ? first : undefined}
                label={`${f.name} =`}
                description={[f.typeText, f.hint].filter(Boolean).join(' · ')}
                placeholder={f.placeholder}
                value={state.values[f.name] ?? ''}
                error={c.ok ? undefined : c.error}
                onChange={(e) => onChange({ ...state, values: { ...state.values, [f.name]: e.currentTarget.value } })}
                ff="monospace"
              />
            );
          })}
          <TextField
            label="expected ="
            description="Leave blank if you just want to see the function return"
            value={state.expected}
            onChange={(e) => onChange({ ...state, expected: e.currentTarget.value })}
            ff="monospace"
          />
          <Group justify="flex-end">
            <Button type="submit" disabled={!valid || busy}>
              Run
            </Button>
          </Group>
        </Stack>
      </form>
    </SectionCard>
  );
}
