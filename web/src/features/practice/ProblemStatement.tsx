// The statement panel of the contest layout, shared with the placement runner and the staff
// problem editor. Inputs: the problem and its tags, the problem id, an attempt (hides the
// "Submission" tab) and the failed attempts. On the placement runner's paths it also shows the
// examples and the hints, which open as the failed attempts reach their number.
import { useEffect, useRef, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Button, Collapse, Group, Stack, Text, Title, Tooltip } from '@mantine/core';
import { Markdown, StatusBadge, TabSet, type Tone } from '@/ui';
import { IconBulb, IconLock, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { SubmissionsTab } from '@/features/practice/SubmissionsTab';
import { AskedIn, TopicPills } from './TagRows';
import {
  classifyTags, exampleOutput, examplesOf, fetchHints, hintAvailableText, hintIsOpen, isPlacementRunnerPath,
  newlyOpenedHints, openHintCount, type Example, type Hint, type LoadedProblem,
} from '@/features/practice';
import { counted } from '@/lib/counted';

export interface ProblemStatementProps {
  problem: LoadedProblem | null;
  problemId: string | number;
  /** The attempt the problem belongs to; hides the earlier submissions. */
  attachmentId?: string | number | null;
  failedAttempts?: number;
}

/** "EASY" when absent; anything but easy and medium reads Hard. */
function difficultyBadge(d: unknown): { label: string; tone: Tone } {
  const v = typeof d === 'string' && d ? d.toLowerCase() : 'easy';
  if (v === 'easy') return { label: 'Easy', tone: 'success' };
  if (v === 'medium') return { label: 'Medium', tone: 'warning' };
  return { label: 'Hard', tone: 'danger' };
}

/** Objects as JSON, null and undefined by name, other values as text. */
const shown = (v: unknown) => (v === null ? 'null' : v === undefined ? 'undefined' : typeof v === 'object' ? JSON.stringify(v) : String(v));
const pairs = (v: unknown) =>
  v && typeof v === 'object' && !Array.isArray(v) ? Object.entries(v).map(([k, x]) => `${k} = ${shown(x)}`).join(', ') : shown(v);

function runnerExamples(problem: LoadedProblem): Example[] {
  const raw = problem.question.public_test_case;
  if (typeof raw === 'string' && raw.trim()) {
    try {
      JSON.parse(raw);
    } catch (e) {
      console.warn('Failed to parse public_test_case', e);
    }
  }
  return examplesOf(problem.question);
}

const unlocksAfter = (h: Hint, failed: number) => `Unlocks after ${counted(Math.max(0, h.hint_no - failed), 'failed attempt')}`;

function Hints({ hints, failed, problemId }: { hints: readonly Hint[]; failed: number; problemId: string | number }) {
  const [open, setOpen] = useState<Set<number>>(new Set());
  // another problem closes every hint text
  useEffect(() => setOpen(new Set()), [problemId]);
  const opened = openHintCount(hints, failed);
  const all = opened === hints.length;
  return (
    <section id="problem-hints" className="problem-hints">
      <Title order={3} fz="md" mb={4}>
        Hints
      </Title>
      <Text size="sm" c="dimmed">{`${opened} of ${hints.length} unlocked`}</Text>
      <Text size="sm" c="dimmed" mb="xs">
        {all
          ? 'All hints are open. Try the next step on your own before reading the last one.'
          : 'Stuck? Hints open one at a time — each Run or Submit that fails unlocks the next one.'}
      </Text>
      <Stack gap={6}>
        {hints.map((h) =>
          hintIsOpen(h, failed) ? (
            <div key={h.hint_no}>
              <Button
                size="xs"
                variant="light"
                aria-expanded={open.has(h.hint_no)}
                onClick={() =>
                  setOpen((s) => {
                    const next = new Set(s);
                    if (!next.delete(h.hint_no)) next.add(h.hint_no);
                    return next;
                  })
                }
              >
                {`Hint ${h.hint_no}`}
              </Button>
              <Collapse in={open.has(h.hint_no)}>
                <Text size="sm" mt={4} style={{ whiteSpace: 'pre-wrap' }}>
                  {h.hint}
                </Text>
              </Collapse>
            </div>
          ) : (
            <Group key={h.hint_no} gap="xs">
              <IconLock size={iconSize.inline} aria-hidden />
              <Text size="sm" fw={600}>{`Hint ${h.hint_no}`}</Text>
              <Text size="sm" c="dimmed">
                {unlocksAfter(h, failed)}
              </Text>
            </Group>
          ),
        )}
      </Stack>
    </section>
  );
}

function ProblemTab({ problem, runner, hints, failed, problemId }: { problem: LoadedProblem; runner: boolean; hints: readonly Hint[]; failed: number; problemId: string | number }) {
  const q = problem.question;
  const badge = difficultyBadge(q.difficulty);
  const { categories, companies } = classifyTags(problem.tags);
  const examples = runner ? runnerExamples(problem) : [];
  const description = typeof q.description === 'string' ? q.description.trim() : '';
  const firstClosed = hints.find((h) => !hintIsOpen(h, failed));
  return (
    <Stack gap="md" className="problem-statement">
      <Title order={2} fz="h3">
        {q.name}
      </Title>
      <Group gap="xs">
        <StatusBadge tone={badge.tone}>{badge.label}</StatusBadge>
        {runner && hints.length ? (
          <Tooltip label={firstClosed ? `Hint ${firstClosed.hint_no} unlocks after ${counted(Math.max(0, firstClosed.hint_no - failed), 'failed attempt')}` : 'All hints unlocked'}>
            <Button
              size="compact-xs"
              variant="light"
              leftSection={<IconBulb size={iconSize.inline} />}
              onClick={() => document.getElementById('problem-hints')?.scrollIntoView({ behavior: 'smooth' })}
            >
              {`Hints ${openHintCount(hints, failed)}/${hints.length}`}
            </Button>
          </Tooltip>
        ) : null}
      </Group>
      <TopicPills categories={categories} label="Topics" />
      <AskedIn companies={companies} limit={6} label="Asked in" moreTitle />
      <div className="problem-description">{description ? <Markdown>{description}</Markdown> : null}</div>
      {examples.map((e, i) => (
        <div key={i} className="problem-example">
          <Text size="sm" fw={600}>{`Example ${i + 1}:`}</Text>
          <Text size="sm" ff="monospace">{`Input: ${pairs(e.input)}`}</Text>
          <Text size="sm" ff="monospace">{`Output: ${pairs(exampleOutput(e))}`}</Text>
          {e.explanation || e.description ? <Text size="sm" c="dimmed">{`Explanation: ${e.explanation || e.description}`}</Text> : null}
        </div>
      ))}
      {runner && hints.length ? <Hints hints={hints} failed={failed} problemId={problemId} /> : null}
    </Stack>
  );
}

export function ProblemStatement({ problem, problemId, attachmentId = null, failedAttempts = 0 }: ProblemStatementProps) {
  const router = useRouter();
  const { showToast } = useToast();
  const runner = isPlacementRunnerPath(router.pathname) || isPlacementRunnerPath(router.asPath);
  const [tab, setTab] = useState('problem');
  const hints = useQuery({
    queryKey: ['problem-hints', String(problemId)],
    queryFn: () => fetchHints(problemId),
    enabled: runner && Boolean(problemId),
    staleTime: 300_000,
    retry: false,
  });
  const list = hints.data ?? [];
  // announce each hint that the latest failed attempts opened
  const before = useRef({ problemId, failed: failedAttempts });
  useEffect(() => {
    const prev = before.current;
    before.current = { problemId, failed: failedAttempts };
    if (prev.problemId !== problemId || failedAttempts <= prev.failed) return;
    for (const h of newlyOpenedHints(list, prev.failed, failedAttempts)) showToast('success', hintAvailableText(h));
  }, [problemId, failedAttempts, list, showToast]);
  if (!problem) return null;
  const problemTab = <ProblemTab problem={problem} runner={runner} hints={list} failed={failedAttempts} problemId={problemId} />;
  const tabs = [{ value: 'problem', label: 'Problem', content: problemTab }];
  if (!attachmentId) {
    tabs.push({ value: 'submission', label: 'Submission', content: tab === 'submission' ? <SubmissionsTab problemId={String(problemId)} /> : <></> });
  }
  return <TabSet value={tab} onChange={setTab} tabs={tabs} />;
}
