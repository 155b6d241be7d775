// The final report of one company, role or exam for one student. The student sees their own
// report with ways back into practice; placement staff see the same report without them.
import { useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Anchor, Breadcrumbs, Button, Group, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { IconRepeat, IconShare, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { serverMessageOr } from '@/lib/api/errorText';
import { currentUserId } from '@/lib/auth/currentUser';
import { hasAuthToken } from '@/lib/auth/token';
import { bandOf, bandTones } from '@/features/placement/bands';
import { detailsHref, interviewHref, runnerHref } from '@/features/placement/links';
import {
  countsLine, entryCards, entryFresh, entryKeys, fetchEntryOverview, fetchEntryRanking, weakAreas,
  type CampusStanding, type EntryParams, type EntryReport, type EntryTest, type EntryTopic,
} from '@/features/placement/report/entry/entry';
import { copyText } from '@/features/staff/catalogue/myCourses';

const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v) ?? '';
const dashboardPath = '/app/placement_preparation/dashboard';
const overallReportPath = '/app/placement_preparation/dashboard/details';

export const entryTexts = {
  loading: 'Loading report data...',
  signIn: 'Sign in to view this report',
  signInNote: 'Placement reports are only visible after you sign in.',
  private: 'This report is private',
  privateNote: 'Only the student who took these tests, and their placement staff, can see this report.',
  failed: 'Failed to load report',
  failedNote: 'An error occurred while fetching the report data. Please try again.',
  subtitle: 'Comprehensive analysis of your preparation across all assessment rounds',
  copied: 'Link copied to clipboard',
  copyFailed: 'Could not copy the link to the clipboard.',
} as const;

const statusOf = (e: unknown) => (e as { response?: { status?: number } } | null)?.response?.status;

function Score({ value }: { value: number | null }) {
  if (value === null) return <StatusBadge tone="neutral">Not attempted</StatusBadge>;
  return <StatusBadge tone={bandTones[bandOf(value)]}>{`${Math.round(value)}%`}</StatusBadge>;
}

function reattemptHref(report: EntryReport, topic: EntryTopic, test: EntryTest) {
  if (topic.type === 'INTERVIEW') return interviewHref({ ctaId: test.id, attachmentId: test.placementId, topicId: topic.id });
  return runnerHref({
    placementId: test.placementId,
    ctaId: test.id,
    roundType: topic.type,
    topicId: topic.id,
    topicName: topic.name,
    entryId: report.entryId,
    entryName: report.name,
    kind: report.kind,
  });
}

function TopicBlock({ report, topic, own }: { report: EntryReport; topic: EntryTopic; own: boolean }) {
  return (
    <Stack gap={6} className="entry-topic" data-topic={topic.id}>
      <Text fw={600}>{topic.name}</Text>
      {topic.tests.length ? (
        topic.tests.map((test) => (
          <Group key={test.id} justify="space-between" wrap="wrap" gap="xs" ps="md" className="entry-test">
            <Text size="sm">{test.name}</Text>
            <Group gap="xs">
              <Score value={test.percentage} />
              {own && test.percentage !== null && test.placementId ? (
                <Button component={Link} href={reattemptHref(report, topic, test)} size="xs" variant="light" leftSection={<IconRepeat size={iconSize.inline} />}>
                  Reattempt This Test
                </Button>
              ) : null}
            </Group>
          </Group>
        ))
      ) : (
        <Text size="sm" c="dimmed" ps="md">No tests in this topic.</Text>
      )}
    </Stack>
  );
}

function Report({ report, ranking, own }: { report: EntryReport; ranking: CampusStanding | undefined; own: boolean }) {
  const { showToast } = useToast();
  const title = `${report.name} Final Placement Report`;
  const weak = weakAreas(report);
  const share = async () => {
    if (await copyText(window.location.href)) showToast('success', entryTexts.copied);
    else showToast('error', entryTexts.copyFailed);
  };
  return (
    <Stack gap="md" p="md" maw={1100} mx="auto" className="entry-report">
      {own ? (
        <nav aria-label="Breadcrumb">
          <Breadcrumbs>
            <Anchor component={Link} href={dashboardPath} size="sm">Dashboard</Anchor>
            <Anchor component={Link} href={overallReportPath} size="sm">Overall Report</Anchor>
            <Text size="sm" aria-current="page">{report.name}</Text>
          </Breadcrumbs>
        </nav>
      ) : null}
      <PageHeader
        title={title}
        description={entryTexts.subtitle}
        actions={own ? (
          <>
            <Button component={Link} href={overallReportPath} variant="light">Go to Overall Report</Button>
            <Button onClick={() => void share()} leftSection={<IconShare size={iconSize.inline} />}>Share Report</Button>
          </>
        ) : undefined}
      />
      <Text className="entry-counts" style={{ whiteSpace: 'pre-wrap' }}>{countsLine(report)}</Text>
      <SimpleGrid cols={{ base: 1, xs: 2, md: 4 }}>
        {entryCards(report, ranking ?? null).map((c) => (
          <SectionCard key={c.label}>
            <Text size="sm" c="dimmed">{c.label}</Text>
            <Text fw={700} fz="xl" className="entry-card-value">{c.value}</Text>
          </SectionCard>
        ))}
      </SimpleGrid>
      {weak.length ? (
        <SectionCard title="Areas Needing Improvement">
          <Stack gap="xs">
            {weak.map((w) => (
              <Group key={`${w.topic.roundName}/${w.topic.id}`} justify="space-between" wrap="wrap" gap="xs" className="weak-area">
                <Text fw={500}>{w.name}</Text>
                <Group gap="xs">
                  <StatusBadge tone="danger">{`${w.percentage}%`}</StatusBadge>
                  <Text size="sm" c="dimmed">{`${w.attempted}/${w.tests} Tests`}</Text>
                  {own ? (
                    <Button component={Link} href={detailsHref(report.entryId, { topic: w.topic.id })} size="xs" variant="light">
                      Retry
                    </Button>
                  ) : null}
                </Group>
              </Group>
            ))}
          </Stack>
        </SectionCard>
      ) : null}
      {report.rounds.map((round) => (
        <SectionCard key={round.id} title={round.name || 'Round'}>
          <Stack gap="md" className="entry-round" data-round={round.id}>
            {round.topics.map((t) => <TopicBlock key={t.id} report={report} topic={t} own={own} />)}
            {round.subCategories.map((s) => (
              <Stack key={s.id} gap="sm">
                <Title order={4} fz="md">{s.name}</Title>
                {s.topics.map((t) => <TopicBlock key={t.id} report={report} topic={t} own={own} />)}
              </Stack>
            ))}
          </Stack>
        </SectionCard>
      ))}
      {own ? (
        <Group justify="center">
          <Button component={Link} href={dashboardPath} variant="default">Go to Dashboard</Button>
        </Group>
      ) : null}
    </Stack>
  );
}

const options = { staleTime: entryFresh, retry: false } as const;

function useRanking(p: EntryParams, enabled: boolean) {
  return useQuery({ queryKey: entryKeys.ranking(p), queryFn: () => fetchEntryRanking(p), enabled, ...options });
}

export function EntryReportPage() {
  const router = useRouter();
  const params: EntryParams = { entryId: one(router.query.com_id), userId: one(router.query.user_id), campusId: one(router.query.c_id) };
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  // without a session the server would only refuse: the page says to sign in without asking it
  const signedOut = mounted && !hasAuthToken();
  const ready = router.isReady && mounted && !signedOut;
  const overview = useQuery({ queryKey: entryKeys.overview(params), queryFn: () => fetchEntryOverview(params), enabled: ready, ...options });
  const ranking = useRanking(params, ready);
  const report = overview.data ?? null;
  usePageTitle(report ? `${report.name} Final Placement Report` : 'Report');

  const me = mounted && hasAuthToken() ? currentUserId() : 0;
  const own = me > 0 && String(me) === params.userId;

  if (signedOut) return <ErrorState title={entryTexts.signIn} message={entryTexts.signInNote} />;
  const error = overview.error ?? ranking.error;
  if (error || (overview.isSuccess && !report)) {
    const status = [overview.error, ranking.error].map(statusOf);
    if (status.includes(401)) return <ErrorState title={entryTexts.signIn} message={entryTexts.signInNote} />;
    if (status.includes(403)) return <ErrorState title={entryTexts.private} message={entryTexts.privateNote} />;
    return (
      <ErrorState
        title={entryTexts.failed}
        message={serverMessageOr(error, entryTexts.failedNote)}
        retryLabel="Try Again"
        onRetry={() => window.location.reload()}
      />
    );
  }
  if (!ready || !report || ranking.isLoading) return <LoadingState label={entryTexts.loading} />;
  return <Report report={report} ranking={ranking.data} own={own} />;
}
