// The learner dashboard: streak, today's task, placement readiness, topics and quick actions.
import { useRouter } from 'next/router';
import { useEffect, useMemo, useState } from 'react';
import { Code, Grid, Stack } from '@mantine/core';
import { EmptyState, PageHeader, usePageTitle } from '@/ui';
import { IconLock, iconSize } from '@/ui/icons';
import { decodeTokenPayload, getAuthToken, readCookie } from '@/lib/auth/token';
import { sendBootReport } from '@/lib/native/bootReport';
import { useCourseTree, useDashboardRecord, usePlacementWidget, useSubjects } from '@/features/courses/queries';
import type { TreeNode } from '@/features/courses/records';
import { useReadiness } from '@/features/placement/useReadiness';
import { useAppSelector } from '@/store/hooks';
import { continueCard, firstName, lastAttemptText, streakWeek, topicsCard } from './dashboard';
import { ContinueCard, QuickActions, ReadinessGauge, StreakCard, TopicsCard } from './DashboardCards';
import { useStreak } from './streak';

function storedFlag(read: () => unknown): 0 | 1 {
  try {
    return read() ? 1 : 0;
  } catch {
    return 0;
  }
}

/** Without a session: the notice, a line of what the page sees, and the boot log entry. */
function SignedOutNotice() {
  const line = `ref ls:${storedFlag(() => localStorage.getItem('token'))} ck:${storedFlag(() => readCookie('token'))}`;
  useEffect(() => {
    void sendBootReport('dashboard-gate:FAILED');
  }, []);
  return (
    <EmptyState
      titleOrder={1}
      icon={<IconLock size={iconSize.state} stroke={1.5} />}
      title="You must be logged in to view this page"
      message={<Code className="dashboard-gate-line">{line}</Code>}
    />
  );
}

function Dashboard({ userName }: { userName: unknown }) {
  const [today] = useState(() => new Date());
  const { counts, logins } = useStreak(today);
  const record = useDashboardRecord();
  const subjects = useSubjects();
  const widget = usePlacementWidget();
  const readiness = useReadiness();
  const tree = useCourseTree(record.data?.course ?? null);

  const nodes = (tree.data?.tree ?? null) as TreeNode[] | null;
  const cont = useMemo(() => continueCard(record.data ?? null, nodes), [record.data, nodes]);
  const topics = useMemo(() => topicsCard(record.data ?? null, nodes), [record.data, nodes]);
  const week = useMemo(() => (logins.data ? streakWeek(today, logins.data) : logins.isError ? streakWeek(today, []) : null), [logins.data, logins.isError, today]);
  const subjectName = useMemo(() => {
    const id = record.data?.sub_category_id;
    for (const g of subjects.data ?? []) for (const s of g.sub_categories) if (String(s.sub_category_id) === String(id)) return s.name;
    return undefined;
  }, [subjects.data, record.data]);

  const recordLoading = record.data === undefined && record.isLoading;
  const treeLoading = Boolean(record.data?.course) && tree.isLoading;

  return (
    <Stack gap="md" className="learner-dashboard">
      <PageHeader title="Dashboard" />
      <Grid>
        <Grid.Col span={{ base: 12, md: 6 }}>
          <StreakCard
            name={firstName(userName)}
            current={counts.data?.current ?? 0}
            best={counts.data?.best ?? 0}
            week={week}
            failed={counts.isError}
            onRetry={() => {
              void counts.refetch();
              void logins.refetch();
            }}
          />
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 6 }}>
          <ContinueCard card={cont} loading={recordLoading || treeLoading} subjectName={subjectName} />
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 6 }}>
          <ReadinessGauge
            result={readiness}
            lastAttempt={{
              // a widget that failed and has no snapshot is not "Not started"
              text: widget.data !== undefined ? lastAttemptText(widget.data?.last_taken) : null,
              failed: widget.data === undefined && widget.isError,
              retry: () => void widget.refetch(),
            }}
          />
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 6 }}>
          <TopicsCard card={topics} loading={recordLoading || treeLoading} />
        </Grid.Col>
      </Grid>
      <QuickActions />
    </Stack>
  );
}

export default function DashboardPage() {
  usePageTitle('Dashboard');
  const router = useRouter();
  const userData = useAppSelector((s) => s.userData) as Record<string, unknown>;
  const token = getAuthToken();
  const user = Object.keys(userData ?? {}).length ? userData : decodeTokenPayload(token);
  const role = Number(user?.role_id);
  const learner = Boolean(token) && role === 3;

  useEffect(() => {
    if (token && user && role !== 3) void router.replace('/');
    // decided once per user
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [Boolean(token), role]);

  if (!token) return <SignedOutNotice />;
  if (!learner) return null;
  return <Dashboard userName={user?.user_name} />;
}
