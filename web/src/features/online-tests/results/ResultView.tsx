// One attempt's result: its state, the score ring, the comparison cards, the answer key and the
// PDF report. Used by the list page's dialog and by /test/result; every server text is shown as
// React text, never as markup.
import { useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { Button, Group, List, RingProgress, SegmentedControl, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, SectionCard, SelectField, SkeletonLines, StatusBadge, type Tone } from '@/ui';
import { IconAlertCircle, IconChartBar, IconDownload, IconHourglass, IconTrophy, IconWifiOff, iconSize } from '@/ui/icons';
import { CachedImage } from '@/components/CachedImage';
import { useToast } from '@/components/Toast';
import { ExportRefused, exportFile } from '@/lib/native/fileExport';
import { useAppSelector } from '@/store/hooks';
import {
  cardPercent, correctAnswerText, filterQuestions, formatTestDate, givenAnswerText, hasLineBreaks, resultFileName, resultState,
  resultStateText, scoreOf, verdictOf, verdictWord, type AnswerFilter, type AttemptChoice, type AttemptResult,
  type ResultAnalytics, type ResultQuestion, type Score, type Verdict,
} from '@/features/online-tests';
import { useAttemptResult, useResultAnalytics, type Loaded } from './useAttemptResult';

export interface ResultViewProps {
  attemptId: string | null;
  /** The number the comparison cards are asked for. */
  attemptNumber: number;
  /** The dialog lets the learner pick another attempt. */
  choices?: AttemptChoice[];
  onChoose?: (attemptId: string) => void;
  /** "page" judges answers by the server alone; the dialog also compares them itself. */
  judge: 'server' | 'page';
  userId: number;
  /** The test's own declared flag, used when the details do not carry one. */
  declared: boolean;
  online: boolean;
  /** The toasts after "Download PDF". */
  downloadTexts: { done: string; failed: string };
}

const verdictTone: Record<Verdict, Tone> = { correct: 'success', wrong: 'danger', unattempted: 'neutral' };

function ringColour(score: Score): string {
  if (score.passed === null) return 'gray';
  if (!score.passed) return 'red';
  return (score.thousandths ?? 0) >= 75_000 ? 'green' : 'yellow';
}

export function ScoreRing({ score }: { score: Score }) {
  const value = score.thousandths === null ? 0 : Math.min(100, Math.max(0, score.thousandths / 1000));
  const word = score.passed === null ? '-' : score.passed ? 'PASS' : 'FAIL';
  return (
    <RingProgress
      size={140}
      thickness={12}
      roundCaps
      sections={[{ value, color: ringColour(score) }]}
      aria-label={`Score ${score.shown === '-' ? '-' : `${score.shown}%`}, ${word}`}
      label={
        <Stack gap={0} align="center" className="result-ring">
          <Text fw={700} size="xl">
            {score.shown === '-' ? '-' : `${score.shown}%`}
          </Text>
          <Text fw={700} size="sm" c={ringColour(score)}>
            {word}
          </Text>
        </Stack>
      }
    />
  );
}

function Card({ title, value, note }: { title: string; value: string; note: string }) {
  return (
    <SectionCard className="result-card">
      <Text size="sm" c="dimmed">
        {title}
      </Text>
      <Text fw={700} size="lg">
        {value}
      </Text>
      <Text size="xs" c="dimmed">
        {note}
      </Text>
    </SectionCard>
  );
}

function AnalyticsCards({ loaded, attemptNumber }: { loaded: Loaded<ResultAnalytics | null> | null; attemptNumber: number }) {
  if (!loaded) return null;
  if (loaded.state === 'loading') return <SkeletonLines lines={2} />;
  if (loaded.state !== 'ok' || !loaded.value) {
    return (
      <Text size="sm" c="red" role="alert" className="result-analytics-failed">
        <IconAlertCircle size={iconSize.inline} /> Failed to load comparison analytics data.
      </Text>
    );
  }
  const a = loaded.value;
  const pct = (v: number | null) => (v === null ? '-' : `${cardPercent(v)}%`);
  const first = attemptNumber <= 1 || a.last === null;
  return (
    <SimpleGrid cols={{ base: 1, sm: 3 }} className="result-analytics">
      <Card title="Your Rank" value={a.rank === null ? '-' : `${a.rank} / ${a.total ?? '-'}`} note="Among everyone who took this test" />
      <Card
        title="Previous attempt"
        value={first ? '-' : `${pct(a.current)} vs ${pct(a.last)}`}
        note={first ? 'No test taken before this' : a.current === a.last ? 'No change in score' : 'This test vs last test'}
      />
      <Card title="Average" value={`${pct(a.current)} vs ${pct(a.average)}`} note="Score vs overall average score" />
    </SimpleGrid>
  );
}

function QuestionText({ value }: { value: string }) {
  return (
    <Text size="sm" style={hasLineBreaks(value) ? { whiteSpace: 'pre-wrap' } : undefined}>
      {value}
    </Text>
  );
}

function AnswerItem({ q, n, verdict, userId, testId }: { q: ResultQuestion; n: number; verdict: Verdict; userId: number; testId: string }) {
  return (
    <SectionCard className="result-question" data-question={q.id}>
      <Group justify="space-between" wrap="nowrap" align="flex-start">
        <Text fw={600} size="sm">
          Question {n}
        </Text>
        <StatusBadge tone={verdictTone[verdict]}>{verdictWord[verdict]}</StatusBadge>
      </Group>
      <QuestionText value={q.text} />
      {q.pictures[0] ? <CachedImage className="test-picture" src={q.pictures[0]} userId={userId} testId={testId} alt={`Picture of question ${n}`} /> : null}
      {q.type === 'BLANK' ? null : (
        <List size="sm" spacing={4} listStyleType="none" mt="xs">
          {q.options.map((o, i) => (
            <List.Item key={o.id}>
              <Group gap="xs" wrap="nowrap">
                <Text size="sm" fw={o.isAnswer ? 700 : 400} c={o.isAnswer ? 'green' : o.chosen ? 'red' : undefined}>
                  {String.fromCharCode(65 + i)}. {o.text}
                </Text>
                {o.chosen ? <StatusBadge tone={o.isAnswer ? 'success' : 'danger'}>Your choice</StatusBadge> : null}
              </Group>
              {o.pictures[0] ? <CachedImage className="test-picture" src={o.pictures[0]} userId={userId} testId={testId} alt={`Picture of option ${String.fromCharCode(65 + i)}`} /> : null}
            </List.Item>
          ))}
        </List>
      )}
      <Text size="sm" mt="xs">
        <b>Given Answer:</b> {givenAnswerText(q)}
      </Text>
      <Text size="sm">
        <b>Correct Answer:</b> {correctAnswerText(q)}
      </Text>
    </SectionCard>
  );
}

const filterLabels: Record<AnswerFilter, string> = {
  all: 'All Answers',
  incorrect: 'Incorrect Answers',
  correct: 'Correct Answers',
  unattempted: 'Unattempted Questions',
};
const emptyTexts: Record<AnswerFilter, string> = {
  all: 'No questions available.',
  incorrect: 'No incorrect questions found.',
  correct: 'No correct questions found.',
  unattempted: 'No unattempted questions found.',
};

export function AnswerKey({ result, verdicts, userId }: { result: AttemptResult; verdicts: Verdict[]; userId: number }) {
  const [filter, setFilter] = useState<AnswerFilter>('all');
  const shown = filterQuestions(verdicts, filter);
  const counts = (Object.keys(filterLabels) as AnswerFilter[]).map((f) => ({
    value: f,
    label: `${filterLabels[f]} (${filterQuestions(verdicts, f).length})`,
  }));
  return (
    <SectionCard title="Answer Key" className="result-answer-key">
      <SegmentedControl fullWidth data={counts} value={filter} onChange={(v) => setFilter(v as AnswerFilter)} aria-label="Show questions" />
      {shown.length === 0 ? (
        <Text size="sm" c="dimmed" ta="center" py="md" className="result-answer-key-empty">
          {emptyTexts[filter]}
        </Text>
      ) : (
        <Stack gap="sm" mt="sm">
          {shown.map((i) => (
            <AnswerItem key={result.questions[i].id} q={result.questions[i]} n={i + 1} verdict={verdicts[i]} userId={userId} testId={result.testId} />
          ))}
        </Stack>
      )}
    </SectionCard>
  );
}

function useReportDetails() {
  const user = useAppSelector((s) => s.userData);
  const str = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
  return {
    userName: str(user.user_name) || [str(user.first_name), str(user.last_name)].filter(Boolean).join(' '),
    course: str(user.category_name) || undefined,
    semester: str(user.sub_category_name) || undefined,
  };
}

function Graded({ result, judge, userId, attemptNumber, online, downloadTexts }: {
  result: AttemptResult;
  judge: 'server' | 'page';
  userId: number;
  attemptNumber: number;
  online: boolean;
  downloadTexts: ResultViewProps['downloadTexts'];
}) {
  const { showToast } = useToast();
  const report = useReportDetails();
  const [busy, setBusy] = useState(false);
  const verdicts = useMemo(() => result.questions.map((q) => verdictOf(q, judge)), [result, judge]);
  const score = scoreOf(result.obtained, result.total, result.passingPercentage);
  const analytics = useResultAnalytics({ testId: result.testId, userId, attemptNumber }, online);
  const when = formatTestDate(result.updatedAt || result.startedAt);

  const download = async () => {
    setBusy(true);
    try {
      const { buildResultPdf } = await import('./resultPdf');
      const blob = await buildResultPdf({
        result,
        score,
        verdicts,
        dateText: when,
        studentName: result.studentName || report.userName,
        course: report.course,
        semester: report.semester,
      });
      await exportFile(blob, resultFileName(result.title), showToast, downloadTexts.done);
    } catch (e) {
      if (e instanceof ExportRefused) return;
      console.error('[Result] report failed:', e);
      showToast('error', downloadTexts.failed);
    } finally {
      setBusy(false);
    }
  };

  const correct = verdicts.filter((v) => v === 'correct').length;
  const wrong = verdicts.filter((v) => v === 'wrong').length;
  return (
    <Stack gap="md" className="result-graded">
      <SectionCard>
        <Group justify="space-between" align="center" wrap="wrap" gap="lg">
          <Group gap="lg" wrap="nowrap">
            <ScoreRing score={score} />
            <Stack gap={4}>
              <Title order={3}>{result.title}</Title>
              {when ? (
                <Text size="sm" c="dimmed">
                  {when}
                </Text>
              ) : null}
              <Text size="sm">
                Marks: {result.obtained} / {result.total}
              </Text>
              <Text size="sm">Passing percentage: {result.passingPercentage}%</Text>
              <Text size="sm">
                Correct: {correct} · Wrong: {wrong} · Not attempted: {verdicts.length - correct - wrong}
              </Text>
            </Stack>
          </Group>
          <Group gap="sm">
            <Button component={Link} href={`/test/instruction?id=${encodeURIComponent(result.testId)}`} variant="default">
              Reattempt test →
            </Button>
            <Button onClick={download} loading={busy} leftSection={<IconDownload size={iconSize.inline} />}>
              Download PDF
            </Button>
          </Group>
        </Group>
      </SectionCard>
      <AnalyticsCards loaded={analytics} attemptNumber={attemptNumber} />
      <AnswerKey result={result} verdicts={verdicts} userId={userId} />
    </Stack>
  );
}

const stateIcons = {
  'no-data': <IconChartBar size={iconSize.state} stroke={1.5} />,
  'not-declared': <IconTrophy size={iconSize.state} stroke={1.5} />,
  'not-submitted': <IconAlertCircle size={iconSize.state} stroke={1.5} />,
  evaluating: <IconHourglass size={iconSize.state} stroke={1.5} />,
};

export function ResultView({ attemptId, attemptNumber, choices, onChoose, judge, userId, declared, online, downloadTexts }: ResultViewProps) {
  const { loaded, reload } = useAttemptResult(attemptId, online);

  let body;
  if (loaded.state === 'offline') {
    body = (
      <EmptyState
        icon={<IconWifiOff size={iconSize.state} stroke={1.5} />}
        title="You are offline"
        message="Results can only be seen online. Connect to the internet to see this result."
      />
    );
  } else if (loaded.state === 'loading') {
    body = <LoadingState label="Loading result" />;
  } else if (loaded.state === 'failed') {
    body = <ErrorState title="The result could not be loaded" message={loaded.message} onRetry={reload} />;
  } else {
    const state = resultState(loaded.value, declared);
    body =
      state === 'ready' && loaded.value ? (
        <Graded result={loaded.value} judge={judge} userId={userId} attemptNumber={attemptNumber} online={online} downloadTexts={downloadTexts} />
      ) : (
        <EmptyState icon={stateIcons[state as keyof typeof stateIcons]} title={resultStateText[state as keyof typeof resultStateText]} />
      );
  }

  return (
    <Stack gap="md" className="result-view">
      {choices && choices.length > 0 && onChoose ? (
        <SelectField
          label="Attempt"
          data={choices.map((c) => ({ value: c.id, label: c.label }))}
          value={attemptId}
          onChange={(v) => v && onChoose(v)}
          allowDeselect={false}
          maw={320}
        />
      ) : (
        <Text size="sm" c="dimmed">
          Attempt {attemptNumber}
        </Text>
      )}
      {body}
    </Stack>
  );
}
