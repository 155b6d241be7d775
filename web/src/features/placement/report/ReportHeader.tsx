// The report's header: who and when, overall readiness with its band, and each part's score.
import { Group, Paper, SimpleGrid, Stack, Text } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { ErrorState, PageHeader, SkeletonLines, StatusBadge } from '@/ui';
import { currentUserId } from '@/lib/auth/currentUser';
import { studentName } from '@/features/placement/report/gather';
import { bandTones, bandOf, bandLabels } from '@/features/placement/bands';
import { readinessKeys, type ReadinessResult } from '@/features/placement/useReadiness';
import { resumeScoreOf, type PartName } from '@/features/placement/readiness';
import { num, rowsOf } from '@/features/placement/records';
import { dayMonthYear } from '@/features/resume/names';
import { DownloadExcelButton } from './DownloadExcel';
import { counted } from '@/lib/counted';

const partTitles: Record<PartName, string> = { resume: 'Resumes', practice: 'Preparation tests', interview: 'AI interview' };

/** How many results stand behind each part's score. */
function partCounts(resumes: unknown, rankings: unknown, cards: unknown, userId: number): Record<PartName, string> {
  const scored = rowsOf(resumes).filter((r) => (resumeScoreOf(r) ?? 0) > 0).length;
  const b = (rankings ?? {}) as { me?: unknown };
  const me = (b.me && typeof b.me === 'object' ? b.me : rowsOf(rankings).find((r) => userId > 0 && Number(r.user_id) === userId)) as
    | Record<string, unknown>
    | undefined;
  const tests = num(me?.total_test_taken) ?? 0;
  const list = rowsOf(cards);
  const scoredInterviews = list.reduce((n, c) => n + (num(c.scored_interviews) ?? 0), 0);
  const interviews = scoredInterviews || list.reduce((n, c) => n + (num(c.total_interviews) ?? 0), 0);
  return { resume: counted(scored, 'resume'), practice: counted(tests, 'test'), interview: counted(interviews, 'interview') };
}

export function ReportHeader({ ready }: { ready: ReadinessResult }) {
  const qc = useQueryClient();
  const userId = currentUserId();
  const name = studentName();
  const { state, readiness: r, retry } = ready;
  const counts = partCounts(
    qc.getQueryData(readinessKeys.resumes(userId)),
    qc.getQueryData(readinessKeys.rankings(userId)),
    qc.getQueryData(readinessKeys.interviewCards(userId)),
    userId,
  );
  return (
    <>
      <PageHeader
        title="Placement Report"
        description={[name, dayMonthYear(new Date())].filter(Boolean).join(' · ')}
        actions={<DownloadExcelButton disabled={state !== 'ready'} />}
      />
      <Paper withBorder p="md" mb="lg" className="report-readiness">
        {state === 'error' ? (
          <ErrorState title="We couldn't load your readiness." onRetry={retry} retryLabel="Try again" />
        ) : state === 'loading' ? (
          <SkeletonLines lines={3} />
        ) : (
          <Group align="flex-start" gap="xl" wrap="wrap">
            <Stack gap={4}>
              <Text size="sm" c="dimmed">Overall readiness</Text>
              <Group gap="xs">
                <Text fw={700} fz={32} lh={1} className="report-readiness-score">{r.display}</Text>
                <StatusBadge tone={r.band ? bandTones[r.band] : 'neutral'}>{r.label}</StatusBadge>
              </Group>
            </Stack>
            <SimpleGrid cols={{ base: 1, sm: 3 }} style={{ flex: 1 }}>
              {(['resume', 'practice', 'interview'] as PartName[]).map((p) => {
                const part = r.parts[p];
                return (
                  <Stack key={p} gap={2} className={`report-part report-part-${p}`}>
                    <Text size="sm" c="dimmed">{partTitles[p]}</Text>
                    {part.hasData ? (
                      <Group gap="xs">
                        <Text fw={600}>{part.score}</Text>
                        <StatusBadge tone={bandTones[bandOf(part.score)]}>{bandLabels[bandOf(part.score)]}</StatusBadge>
                        <Text size="sm" c="dimmed">{counts[p]}</Text>
                      </Group>
                    ) : (
                      <Text fw={600}>Not started</Text>
                    )}
                  </Stack>
                );
              })}
            </SimpleGrid>
          </Group>
        )}
      </Paper>
    </>
  );
}
