import { useMemo, useState, type ComponentType } from 'react';
import Link from '@/components/AppLink';
import { Alert, Button, Group, Text } from '@mantine/core';
import { DataTable, EmptyState, LoadingState, PageHeader, SectionCard, SelectField, StatusBadge, usePageTitle, type DataColumn, type Tone } from '@/ui';
import { IconLock, IconPlayerPlay, IconRefresh, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { useMounted } from '@/layouts/frame';
import { hasAuthToken } from '@/lib/auth/token';
import {
  attempted, formatScheduleDate, lastAttemptId, orderByStatus, testTitle, type TestRow, type TestStatus,
} from '@/features/online-tests';
import { PendingBanner, usePendingSubmissions } from './PendingBanner';
import { useEnrolment } from './useEnrolment';
import { useOnlineTestUser } from './useOnlineTestUser';
import { useTestList } from './useTestList';

/** What the result dialog of the list page gets: the test and its newest attempt. */
export interface ResultDialogProps {
  test: TestRow;
  attemptId: string | null;
  onClose: () => void;
}

type Filter = 'All' | 'Live' | 'Upcoming' | 'Expired';
const filterStatus: Record<Exclude<Filter, 'All'>, TestStatus> = { Live: 'live', Upcoming: 'upcoming', Expired: 'ended' };
const badge: Record<TestStatus, { label: string; tone: Tone }> = {
  live: { label: 'Live', tone: 'success' },
  upcoming: { label: 'Upcoming', tone: 'info' },
  ended: { label: 'Ended', tone: 'neutral' },
};

interface Listed {
  row: TestRow;
  status: TestStatus;
}

function resultButtonState(row: TestRow): { label: string; title: string; enabled: boolean } {
  if (!attempted(row)) return { label: 'Not Attempted', title: "You haven't attempted this test", enabled: false };
  if (!row.ot_result_declared) return { label: 'Results Pending', title: 'Results are not declared yet', enabled: false };
  return { label: 'Show Result', title: 'View your result', enabled: true };
}

function ResultButton({ row, onOpen }: { row: TestRow; onOpen: (row: TestRow) => void }) {
  const { showToast } = useToast();
  const s = resultButtonState(row);
  const press = () => {
    if (!attempted(row)) showToast('info', 'You have not attempted this test yet.');
    else if (!row.ot_result_declared) showToast('info', 'Results for this test are not declared yet. Please check back later.');
    else onOpen(row);
  };
  // Looks disabled but still answers a press with the reason: its words stay readable.
  return (
    <Button size="xs" variant="light" title={s.title} data-disabled={!s.enabled || undefined} onClick={press} style={s.enabled ? undefined : { color: 'var(--mantine-color-gray-7)' }}>
      {s.label}
    </Button>
  );
}

function NotEnrolled() {
  return (
    <SectionCard>
      <EmptyState
        icon={<IconLock size={iconSize.state} stroke={1.5} />}
        title="Online tests are for enrolled learners"
        message="Enrol in a course to take its online tests."
        action={
          <Group gap="sm" justify="center">
            <Button component={Link} href="/app">
              Return to Dashboard
            </Button>
            <Button component={Link} href="/app/my_courses" variant="default">
              Browse Courses
            </Button>
          </Group>
        }
      />
    </SectionCard>
  );
}

export interface OnlineTestsPageProps {
  /** The result dialog of an attempted test whose results are declared. */
  ResultDialog?: ComponentType<ResultDialogProps>;
}

export function OnlineTestsPage({ ResultDialog }: OnlineTestsPageProps) {
  usePageTitle('Online Tests');
  const mounted = useMounted();
  const { userId, roleId } = useOnlineTestUser();
  const signedIn = mounted && hasAuthToken();
  const enrolment = useEnrolment(userId);
  const showList = enrolment.outcome === 'enrolled' || enrolment.outcome === 'undetermined';
  const list = useTestList(userId, signedIn);
  const pending = usePendingSubmissions(userId);
  const [filter, setFilter] = useState<Filter>('All');
  const [result, setResult] = useState<{ test: TestRow; attemptId: string | null } | null>(null);

  const rows = useMemo(() => list.answer?.rows ?? [], [list.answer]);
  const listed = useMemo(() => {
    const all = orderByStatus(rows, Date.now());
    return filter === 'All' ? all : all.filter((t) => t.status === filterStatus[filter]);
  }, [rows, filter]);
  const withFilter = roleId === 3 || roleId > 5;

  const columns: DataColumn<Listed>[] = [
    {
      key: 'status',
      header: 'Status',
      render: (t) => <StatusBadge tone={badge[t.status].tone}>{badge[t.status].label}</StatusBadge>,
      searchText: (t) => badge[t.status].label,
    },
    { key: 'title', header: 'Title', render: (t) => testTitle(t.row.ot_title), searchText: (t) => testTitle(t.row.ot_title) },
    { key: 'marks', header: 'Marks', render: (t) => t.row.ot_total_marks },
    {
      key: 'schedule',
      header: 'Schedule',
      // each date stays on one line; a narrow column breaks between the two
      render: (t) => (
        <Text size="sm">
          <span style={{ whiteSpace: 'nowrap' }}>{`${formatScheduleDate(t.row.ot_start_date) || '-'} –`}</span>{' '}
          <span style={{ whiteSpace: 'nowrap' }}>{formatScheduleDate(t.row.ot_end_date) || '-'}</span>
        </Text>
      ),
    },
    { key: 'attempts', header: 'Attempts', render: (t) => t.row.total_attempts || '-' },
    {
      key: 'action',
      header: 'Action',
      render: (t) => {
        const open = (row: TestRow) => setResult({ test: row, attemptId: lastAttemptId(row) });
        if (t.status === 'upcoming') {
          return (
            <Button size="xs" variant="default" disabled>
              Stay Tuned!
            </Button>
          );
        }
        return (
          // in a narrow window the two buttons stack, so the table needs no sideways scrolling
          <Group gap="xs" wrap="wrap">
            {t.status === 'live' ? (
              <Button
                size="xs"
                component={Link}
                href={`/test/instruction?id=${encodeURIComponent(t.row.ot_id)}`}
                leftSection={<IconPlayerPlay size={iconSize.inline} />}
              >
                Start Test
              </Button>
            ) : null}
            <ResultButton row={t.row} onOpen={open} />
          </Group>
        );
      },
    },
  ];

  let body;
  if (!mounted || enrolment.outcome === null || enrolment.outcome === 'sign-in') {
    body = <LoadingState />;
  } else if (enrolment.outcome === 'not-enrolled') {
    body = <NotEnrolled />;
  } else {
    const failed = list.answer?.status === 'failed' && rows.length === 0;
    body = (
      <>
        {enrolment.outcome === 'undetermined' ? (
          <Alert color="yellow" variant="light" mb="md" role="alert">
            <Group justify="space-between" gap="sm" wrap="wrap">
              <Text size="sm">We could not check your course enrolment (network or server problem). Your tests are listed below.</Text>
              <Button
                size="xs"
                variant="light"
                onClick={enrolment.retry}
                disabled={enrolment.checking}
                leftSection={<IconRefresh size={iconSize.inline} />}
              >
                {enrolment.checking ? 'Checking...' : 'Retry'}
              </Button>
            </Group>
          </Alert>
        ) : null}
        {list.answer?.status === 'success' && list.answer.message ? (
          // the program's own copy, served when the server could not give the list
          <Alert color="yellow" variant="light" mb="md" role="status">
            <Group justify="space-between" gap="sm" wrap="wrap">
              <Text size="sm">{list.answer.message}</Text>
              <Button size="xs" variant="light" onClick={list.reload} disabled={list.loading} leftSection={<IconRefresh size={iconSize.inline} />}>
                {list.loading ? 'Loading...' : 'Try again'}
              </Button>
            </Group>
          </Alert>
        ) : null}
        <SectionCard>
          <DataTable
            label="Online tests"
            columns={columns}
            rows={showList ? listed : []}
            rowKey={(t) => t.row.ot_id}
            loading={list.loading && !list.answer}
            error={failed ? list.answer?.message || 'The tests could not be loaded.' : undefined}
            onRetry={list.reload}
            toolbar={
              withFilter ? (
                <SelectField
                  label="Status"
                  data={['All', 'Live', 'Upcoming', 'Expired']}
                  value={filter}
                  onChange={(v) => setFilter((v as Filter) ?? 'All')}
                  w={160}
                />
              ) : undefined
            }
            emptyTitle="No tests available"
            emptyMessage="There are no tests matching your current selection."
            emptyAction={
              filter !== 'All' ? (
                <Button variant="light" onClick={() => setFilter('All')}>
                  Show all tests
                </Button>
              ) : undefined
            }
          />
        </SectionCard>
      </>
    );
  }

  return (
    <section className="online-tests-page">
      <PageHeader title="Online Tests" />
      <PendingBanner state={pending} rows={rows} />
      {body}
      {result && ResultDialog ? <ResultDialog test={result.test} attemptId={result.attemptId} onClose={() => setResult(null)} /> : null}
    </section>
  );
}
