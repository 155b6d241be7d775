// The test-case panel of the contest layout and the placement runner: the problem's example cases,
// the last run's result, and the Run and submit buttons. It calls back with "RUN" or "SUBMIT";
// the page does the request.
import { useEffect, useState } from 'react';
import { Button, Code, Group, Stack, Text } from '@mantine/core';
import { TabSet } from '@/ui';
import { IconPlayerPlay, IconUpload, iconSize } from '@/ui/icons';
import { examplesOf, exampleOutput, submitLabel, type JudgeResult } from '@/features/practice';

/** A run's result; the placement runner marks one that could not run as unavailable. */
export type RunResult = JudgeResult & { unavailable?: boolean };

export type TestCaseAction = 'RUN' | 'SUBMIT';

export interface TestCasePanelProps {
  /** The problem's `public_test_case` (JSON text). */
  testCases: string | unknown[] | null | undefined;
  result: RunResult | null;
  running: boolean;
  submitting: boolean;
  /** The submission belongs to a sequence of problems. */
  show?: boolean;
  /** This is the sequence's last problem. */
  current?: boolean;
  /** The last problem finishes the sequence (default yes). */
  finishesThere?: boolean;
  submitDisabled?: boolean;
  onAction: (action: TestCaseAction) => void;
  /** Changing it goes back to "Test cases" (a move to another problem). */
  problemKey?: string | number;
}

const valueText = (v: unknown) => (typeof v === 'string' ? v : v === null || v === undefined ? 'null' : JSON.stringify(v, null, 2));
const orDash = (v: unknown) => (v === null || v === undefined || v === '' ? '—' : valueText(v));

function Row({ name, value }: { name: string; value: unknown }) {
  return (
    <Group gap="xs" align="flex-start" wrap="nowrap">
      <Text size="sm" ff="monospace" c="dimmed">{`${name} =`}</Text>
      <Code block style={{ flex: 1 }}>
        {valueText(value)}
      </Code>
    </Group>
  );
}

function Cases({ testCases }: { testCases: TestCasePanelProps['testCases'] }) {
  const cases = examplesOf({ public_test_case: testCases as string });
  const [chosen, setChosen] = useState(0);
  useEffect(() => setChosen(0), [testCases]);
  if (!cases.length) return <Text c="dimmed">Loading test cases...</Text>;
  const c = cases[Math.min(chosen, cases.length - 1)];
  const input = c.input && typeof c.input === 'object' && !Array.isArray(c.input) ? (c.input as Record<string, unknown>) : { input: c.input };
  return (
    <Stack gap="sm">
      <Group gap={6} role="group" aria-label="Cases">
        {cases.map((_, k) => (
          <Button key={k} size="compact-sm" variant={k === chosen ? 'filled' : 'default'} aria-pressed={k === chosen} onClick={() => setChosen(k)}>
            {`Case ${k + 1}`}
          </Button>
        ))}
      </Group>
      <Text size="xs" fw={700} c="dimmed" tt="uppercase">
        Input
      </Text>
      {Object.entries(input).map(([k, v]) => (
        <Row key={k} name={k} value={v} />
      ))}
      <Text size="xs" fw={700} c="dimmed" tt="uppercase">
        Expected output
      </Text>
      <Row name="expected" value={exampleOutput(c)} />
    </Stack>
  );
}

function Result({ result }: { result: RunResult | null }) {
  if (!result) {
    return (
      <Stack gap={4} className="run-result">
        <Text fw={600}>No output yet</Text>
        <Text size="sm" c="dimmed">
          Click Run (or press Cmd/Ctrl + Enter) to see your output here.
        </Text>
      </Stack>
    );
  }
  const o = result.output;
  const line = result.unavailable ? "Run isn't available" : o.passed ? 'All test cases passed' : 'A test case failed';
  return (
    <Stack gap="sm" className="run-result">
      <Text fw={600} c={result.unavailable ? 'dimmed' : o.passed ? 'teal' : 'red'}>
        {line}
      </Text>
      {!o.passed && !result.unavailable ? (
        o.error ? (
          <Code block c="red">
            {o.error}
          </Code>
        ) : (
          <>
            {'input' in o && o.input !== undefined ? <Row name="Input" value={o.input} /> : null}
            <Text size="sm" fw={600}>
              Expected
            </Text>
            <Code block>{orDash(o.expected)}</Code>
            <Text size="sm" fw={600}>
              Your output
            </Text>
            <Code block>{orDash(o.result)}</Code>
            {!('input' in o) || o.input === undefined ? (
              <Text size="sm" c="red">
                Syntax error: failed to execute the code.
              </Text>
            ) : null}
          </>
        )
      ) : null}
    </Stack>
  );
}

export function TestCasePanel(props: TestCasePanelProps) {
  const { testCases, result, running, submitting, show = false, current = false, finishesThere = true, submitDisabled = false, onAction, problemKey } = props;
  const [tab, setTab] = useState('cases');
  useEffect(() => {
    if (result) setTab('result');
  }, [result]);
  useEffect(() => setTab('cases'), [problemKey]);
  return (
    <Stack gap="sm" className="test-case-panel">
      {/* right under the editor: long cases or results never push them below the window */}
      <Group justify="flex-end" gap="sm">
        <Button variant="default" leftSection={<IconPlayerPlay size={iconSize.inline} />} disabled={running || submitDisabled} onClick={() => onAction('RUN')}>
          {running ? 'Running…' : 'Run'}
        </Button>
        <Button leftSection={<IconUpload size={iconSize.inline} />} disabled={submitting || submitDisabled} onClick={() => onAction('SUBMIT')}>
          {submitting ? 'Submitting…' : submitLabel({ show, current, finishesThere })}
        </Button>
      </Group>
      <TabSet
        value={tab}
        onChange={setTab}
        tabs={[
          { value: 'cases', label: 'Test cases', content: <Cases testCases={testCases} /> },
          { value: 'result', label: 'Result', content: <Result result={result} /> },
        ]}
      />
    </Stack>
  );
}
