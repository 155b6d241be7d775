// The verdict of one submission, shown in place of the statement by the contest layout and the
// placement runner: accepted or failed, the test-case details and the time.
import { Code, Group, Image, Stack, Tabs, Text, Title } from '@mantine/core';
import { SectionCard, StatusBadge } from '@/ui';
import { secondsText, type JudgeResult } from '@/features/practice';

export interface VerdictViewProps {
  result: JudgeResult;
  languageLabel: string;
  /** The "Problem" tab: back to the statement. */
  onBack: () => void;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const valueText = (v: unknown) => (typeof v === 'string' ? v : JSON.stringify(v) ?? String(v));
const given = (v: unknown) => v !== undefined && v !== null && v !== '';

function inputText(input: unknown): string {
  const values = isObject(input) ? Object.values(input) : Array.isArray(input) ? input : [input];
  return values.filter(given).map(valueText).join(' ');
}

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <Stack gap={2}>
      <Text size="xs" fw={700} c="dimmed">
        {label}
      </Text>
      {children}
    </Stack>
  );
}

export function VerdictView({ result, languageLabel, onBack }: VerdictViewProps) {
  const o = result.output;
  const time = typeof result.time === 'number' && Number.isFinite(result.time) ? secondsText(result.time) : 'N/A';
  return (
    <Stack gap="md" className="verdict-view">
      <Tabs value="submission" onChange={(v) => v === 'problem' && onBack()}>
        <Tabs.List>
          <Tabs.Tab value="problem">Problem</Tabs.Tab>
          <Tabs.Tab value="submission">Submission</Tabs.Tab>
        </Tabs.List>
      </Tabs>
      <Group gap="sm" align="baseline">
        <Title order={2} fz="h3" c={o.passed ? 'teal' : 'red'}>
          {o.passed ? 'Accepted' : 'Failed'}
        </Title>
        <Text size="sm" c="dimmed">
          A few seconds ago
        </Text>
      </Group>
      <Group gap="xl">
        <Field label="Test cases">
          <StatusBadge tone={o.passed ? 'success' : 'danger'}>{o.passed ? 'Passed' : 'Failed'}</StatusBadge>
        </Field>
        <Field label="Time">
          <Text size="sm">{time}</Text>
        </Field>
        <Field label="Language">
          <Text size="sm">{languageLabel}</Text>
        </Field>
      </Group>
      {o.passed ? (
        <Stack align="center" gap="xs">
          <Image src="/assets/gif/success.gif" alt="" w={96} h={96} fit="contain" />
          <Text fw={700}>All Tests Passed!</Text>
          <Text size="sm" c="dimmed">
            Your solution passed all test cases successfully.
          </Text>
        </Stack>
      ) : o.error ? (
        <SectionCard title="Details">
          <Text size="sm" c="red">
            Syntax Error: Code Failed To Execute
          </Text>
        </SectionCard>
      ) : (
        <SectionCard title="Test Case Details">
          <Stack gap="sm">
            <Field label="Input">
              {given(o.input) ? (
                <Code block>{inputText(o.input) || 'No input data available'}</Code>
              ) : (
                <>
                  <Text size="sm" fw={600} c="red">
                    Syntax Error
                  </Text>
                  <Text size="sm">Failed to execute the code</Text>
                </>
              )}
            </Field>
            <Field label="Expected Output">
              <Code block>{given(o.expected) ? valueText(o.expected) : 'No expected output available'}</Code>
            </Field>
            <Field label="Your Output">
              <Code block>{given(o.result) ? valueText(o.result) : 'No output available'}</Code>
            </Field>
          </Stack>
        </SectionCard>
      )}
    </Stack>
  );
}
