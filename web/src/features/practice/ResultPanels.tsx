// What a run or a submission gave: the examples run, the custom run and the submission verdict.
import { useState } from 'react';
import { Alert, Button, Code, Group, Stack, Text } from '@mantine/core';
import { LoadingState, SectionCard, StatusBadge, TextareaField } from '@/ui';
import {
  argumentsText, exampleOutput, valueJson, verdictOf, type Example, type JudgeResult,
} from '@/features/practice';

const seconds = (t: number | undefined, digits: number) => (typeof t === 'number' && Number.isFinite(t) ? t.toFixed(digits) : null);

function Value({ label, children }: { label: string; children: string }) {
  return (
    <div>
      <Text size="xs" fw={700} c="dimmed" tt="uppercase">
        {label}
      </Text>
      <Code block>{children}</Code>
    </div>
  );
}

function ErrorBlock({ text }: { text: string }) {
  return (
    <Alert color="red" variant="light" title="EXECUTION ERROR">
      <Text size="sm" ff="monospace" style={{ whiteSpace: 'pre-wrap' }}>
        {text}
      </Text>
    </Alert>
  );
}

function RunMyInputPrompt({ text, onRunMyInput }: { text: string; onRunMyInput: () => void }) {
  return (
    <Group gap="sm">
      <Text size="sm">{text}</Text>
      <Button size="xs" variant="light" onClick={onRunMyInput}>
        Run my input
      </Button>
    </Group>
  );
}

/** The judge's returned value for example `k`: one value per example when it returned a list for several. */
function resultFor(examples: readonly Example[], result: JudgeResult, k: number): { has: boolean; value?: unknown } {
  const r = result.output.result;
  if (!('result' in result.output) || r === undefined || r === null) return { has: false };
  if (examples.length > 1 && Array.isArray(r) && r.length === examples.length) return { has: true, value: r[k] };
  return k === 0 ? { has: true, value: r } : { has: false };
}

export function ExamplesResult({ examples, result, onRunMyInput }: { examples: readonly Example[]; result: JudgeResult; onRunMyInput: () => void }) {
  const { output } = result;
  const time = seconds(result.time, 3);
  return (
    <SectionCard title="Run Examples Result" actions={time ? <Text size="xs" c="dimmed">{`Time: ${time}s`}</Text> : null} className="examples-result">
      <Stack gap="sm">
        {output.error ? (
          <ErrorBlock text={output.error} />
        ) : (
          <StatusBadge tone={output.passed ? 'success' : 'danger'}>{output.passed ? 'All example test cases passed' : 'Example test case failed'}</StatusBadge>
        )}
        {examples.map((e, k) => {
          const mine = resultFor(examples, result, k);
          const expected = exampleOutput(e);
          return (
            <Stack key={k} gap={6}>
              <Text size="sm" fw={600}>{`Example ${k + 1}`}</Text>
              <Text size="sm" ff="monospace">
                Input: {argumentsText(e.input)}
              </Text>
              {mine.has ? (
                <Value label="YOUR OUTPUT">{valueJson(mine.value)}</Value>
              ) : output.passed ? (
                <div>
                  <Value label="YOUR OUTPUT">{valueJson(expected)}</Value>
                  <Text size="xs" c="green">
                    Verified
                  </Text>
                </div>
              ) : (
                <Value label="YOUR OUTPUT">No value returned</Value>
              )}
              <Value label="EXPECTED">{valueJson(expected)}</Value>
            </Stack>
          );
        })}
        <RunMyInputPrompt text="Want to test custom edge cases?" onRunMyInput={onRunMyInput} />
      </Stack>
    </SectionCard>
  );
}

export interface CustomRun {
  result: JudgeResult;
  /** The expected value that was sent, when one was. */
  expected?: { value: unknown };
}

export function CustomResult({ run }: { run: CustomRun }) {
  const { output } = run.result;
  const time = seconds(run.result.time, 3);
  const returned = 'result' in output && output.result !== undefined && output.result !== null;
  return (
    <SectionCard title="Execution Result" actions={time ? <Text size="xs" c="dimmed">{`Time: ${time}s`}</Text> : null} className="custom-result">
      <Stack gap="sm">
        {run.expected && !output.error ? (
          <StatusBadge tone={output.passed ? 'success' : 'danger'}>{output.passed ? 'Output matches expected' : 'Output does not match expected'}</StatusBadge>
        ) : null}
        {output.error ? (
          <ErrorBlock text={output.error} />
        ) : returned ? (
          <Value label="YOUR OUTPUT">{valueJson(output.result)}</Value>
        ) : output.passed && run.expected ? (
          <div>
            <Value label="YOUR OUTPUT">{valueJson(run.expected.value)}</Value>
            <Text size="xs" c="green">
              Verified against expected
            </Text>
          </div>
        ) : (
          <Alert color="yellow" variant="light" title="Run finished. The judge returned no value.">
            Make sure your function returns a value.
          </Alert>
        )}
        {run.expected ? <Value label="CORRECT ANSWER">{valueJson(run.expected.value)}</Value> : null}
      </Stack>
    </SectionCard>
  );
}

function stored(key: string): string {
  try {
    return localStorage.getItem(key) ?? '';
  } catch {
    return '';
  }
}

function store(key: string, value: string) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // a full or refused storage only loses the reflection
  }
}

const ratings = ['Easy', 'Had to think', 'Needed hints'] as const;

function Reflection({ problemId }: { problemId: string }) {
  const [why, setWhy] = useState(() => stored(`dsaWhy:${problemId}`));
  const [rate, setRate] = useState(() => stored(`dsaRate:${problemId}`));
  return (
    <Stack gap="sm">
      <TextareaField
        label="IN ONE LINE: WHY DOES IT WORK?"
        placeholder="Summarize your key intuition or pattern in one sentence..."
        minRows={2}
        maxRows={2}
        value={why}
        onChange={(e) => {
          setWhy(e.currentTarget.value);
          store(`dsaWhy:${problemId}`, e.currentTarget.value);
        }}
      />
      <div>
        <Text size="sm" fw={600} mb={4}>
          How was it?
        </Text>
        <Group gap="xs" role="group" aria-label="How was it?">
          {ratings.map((r) => (
            <Button
              key={r}
              size="xs"
              variant={rate === r ? 'filled' : 'default'}
              aria-pressed={rate === r}
              onClick={() => {
                setRate(r);
                store(`dsaRate:${problemId}`, r);
              }}
            >
              {r}
            </Button>
          ))}
        </Group>
      </div>
    </Stack>
  );
}

export interface Submission {
  result: JudgeResult;
  /** This visit's count of submits when it was made. */
  count: number;
  /** Seconds since the problem was opened. */
  elapsed: number;
}

function duration(s: number): string {
  if (s < 60) return `${Math.max(0, Math.floor(s))} s`;
  return `${Math.floor(s / 60)} min`;
}

export function VerdictPanel({ submission, languageLabel, problemId, onRunMyInput }: {
  submission: Submission;
  languageLabel: string;
  problemId: string;
  onRunMyInput: () => void;
}) {
  const { output, time } = submission.result;
  const verdict = verdictOf(output);
  const error = output.error ?? '';
  switch (verdict) {
    case 'compile':
      return (
        <SectionCard title="Compile error" className="verdict verdict-compile">
          <Text size="sm" c="dimmed">
            {languageLabel}
          </Text>
          <Text size="sm" ff="monospace" style={{ whiteSpace: 'pre-wrap' }}>{`Compiler said: ${error}`}</Text>
        </SectionCard>
      );
    case 'slow':
      return (
        <SectionCard title="Too slow (Time Limit Exceeded)" className="verdict verdict-slow">
          <Text size="sm">{error || 'Your code exceeded the execution time limit on large test cases.'}</Text>
        </SectionCard>
      );
    case 'crash':
      return (
        <SectionCard title="Runtime Error / Crashed" className="verdict verdict-crash">
          <Text size="sm" c="dimmed">
            {languageLabel}
          </Text>
          <Text size="sm" ff="monospace" style={{ whiteSpace: 'pre-wrap' }}>
            {error}
          </Text>
        </SectionCard>
      );
    case 'wrong':
      return (
        <SectionCard
          title="Wrong answer"
          className="verdict verdict-wrong"
          actions={
            <Text size="xs" c="dimmed">
              {`Submit ${submission.count}`}
              {submission.elapsed > 0 ? ` · ${duration(submission.elapsed)}` : ''}
            </Text>
          }
        >
          <Stack gap="sm">
            {output.input !== undefined ? (
              <Text size="sm" ff="monospace">
                Input: {argumentsText(output.input)}
              </Text>
            ) : null}
            <Value label="YOUR OUTPUT">{output.result === undefined ? 'No value returned' : valueJson(output.result)}</Value>
            {output.expected !== undefined ? <Value label="EXPECTED">{valueJson(output.expected)}</Value> : null}
            <RunMyInputPrompt text="Try running your own testcase to debug the boundary conditions." onRunMyInput={onRunMyInput} />
          </Stack>
        </SectionCard>
      );
    default: {
      const t = seconds(time, 2);
      return (
        <SectionCard title="Accepted · clean" className="verdict verdict-accepted">
          <Stack gap="sm">
            <Text size="sm" c="green">
              All test cases passed
              {t ? ` · ${t}s` : ''}
            </Text>
            <Reflection problemId={problemId} />
          </Stack>
        </SectionCard>
      );
    }
  }
}

export function ResultIdle({ running }: { running: boolean }) {
  return running ? <LoadingState label="Running your code..." /> : <Text c="dimmed">Run or submit your code to see results.</Text>;
}
