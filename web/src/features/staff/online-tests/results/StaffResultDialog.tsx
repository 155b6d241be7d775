// One student's attempt as staff see it: the test, the summary, the answer key and the PDF.
// Staff see the result whether or not it is declared; an attempt still being graded is read
// again every 10 s (at most 30 times) by the learner view's hook.
import { useMemo, useState } from 'react';
import { Button, Group, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { Dialog, EmptyState, ErrorState, LoadingState, SectionCard } from '@/ui';
import { IconAlertCircle, IconDownload, IconHourglass, IconWifiOff, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { exportFile } from '@/lib/native/fileExport';
import { useOnline } from '@/lib/cache/useOnline';
import {
  formatTestDate, resultFileName, resultState, resultStateText, scoreOf, verdictOf, type AttemptResult,
} from '@/features/online-tests';
import type { AttemptRow } from '@/features/staff/online-tests/results/results';
import { useAttemptResult } from '@/features/online-tests/results/useAttemptResult';
import { AnswerKey, ScoreRing } from '@/features/online-tests/results/ResultView';
import { useOnlineTestUser } from '@/features/online-tests/useOnlineTestUser';

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <Stack gap={0}>
      <Text size="xs" c="dimmed">
        {label}
      </Text>
      <Text fw={600}>{value}</Text>
    </Stack>
  );
}

function Graded({ result, row, userId }: { result: AttemptResult; row: AttemptRow; userId: number }) {
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const verdicts = useMemo(() => result.questions.map((q) => verdictOf(q, 'server')), [result]);
  const score = scoreOf(result.obtained, result.total, result.passingPercentage);
  const when = formatTestDate(result.updatedAt || result.startedAt);
  const name = result.studentName || row.name;
  const correct = verdicts.filter((v) => v === 'correct').length;
  const wrong = verdicts.filter((v) => v === 'wrong').length;

  const download = async () => {
    setBusy(true);
    try {
      const { buildResultPdf } = await import('@/features/online-tests/results/resultPdf');
      const blob = await buildResultPdf({
        result, score, verdicts, dateText: when, studentName: name, course: row.course || undefined, semester: row.semester || undefined,
      });
      await exportFile(blob, resultFileName(name), showToast);
      showToast('success', 'PDF downloaded successfully');
    } catch (e) {
      console.error('[Result] report failed:', e);
      showToast('error', 'Failed to download PDF');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Stack gap="md">
      <SectionCard title="Test Information">
        <Group justify="space-between" align="center" wrap="wrap" gap="lg">
          <Group gap="lg" wrap="nowrap">
            <ScoreRing score={score} />
            <Stack gap={4}>
              <Title order={4}>{result.title}</Title>
              <Text size="sm">{name}</Text>
              {when ? (
                <Text size="sm" c="dimmed">
                  {when}
                </Text>
              ) : null}
            </Stack>
          </Group>
          <Button onClick={() => void download()} loading={busy} leftSection={<IconDownload size={iconSize.inline} />}>
            Download PDF
          </Button>
        </Group>
      </SectionCard>
      <SectionCard title="Summary">
        <SimpleGrid cols={{ base: 2, sm: 3 }}>
          <Figure label="Marks Obtained" value={`${result.obtained} / ${result.total}`} />
          <Figure label="Percentage Score" value={score.shown === '-' ? '-' : `${score.shown}%`} />
          <Figure label="Passing Percentage" value={`${result.passingPercentage}%`} />
          <Figure label="Total Questions" value={String(result.questions.length)} />
          <Figure label="Correct Answers" value={String(correct)} />
          <Figure label="Wrong Answers" value={String(wrong)} />
        </SimpleGrid>
      </SectionCard>
      <Title order={5}>Questions &amp; Answers</Title>
      <AnswerKey result={result} verdicts={verdicts} userId={userId} />
    </Stack>
  );
}

export function StaffResultDialog({ row, onClose }: { row: AttemptRow | null; onClose: () => void }) {
  const online = useOnline();
  const { userId } = useOnlineTestUser();
  const { loaded, reload } = useAttemptResult(row?.attemptId || null, online);

  let body;
  if (!row) body = null;
  else if (loaded.state === 'offline') {
    body = <EmptyState icon={<IconWifiOff size={iconSize.state} stroke={1.5} />} title="You are offline" message="Results can only be seen online." />;
  } else if (loaded.state === 'loading') body = <LoadingState label="Loading result" />;
  else if (loaded.state === 'failed') body = <ErrorState title="The result could not be loaded" message={loaded.message} onRetry={reload} />;
  else {
    // staff see an attempt whether or not its result is declared
    const result = loaded.value ? { ...loaded.value, declared: true } : null;
    const state = resultState(result, true);
    body =
      state === 'ready' && result ? (
        <Graded result={result} row={row} userId={userId} />
      ) : (
        <EmptyState
          icon={state === 'evaluating' ? <IconHourglass size={iconSize.state} stroke={1.5} /> : <IconAlertCircle size={iconSize.state} stroke={1.5} />}
          title={resultStateText[state as Exclude<typeof state, 'ready'>]}
        />
      );
  }

  return (
    <Dialog opened={row !== null} onClose={onClose} title="TEST RESULT" size="xl">
      {body}
    </Dialog>
  );
}
