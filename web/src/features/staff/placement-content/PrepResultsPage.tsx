import { useRouter } from 'next/router';
import { Button } from '@mantine/core';
import { Dialog, ErrorState, PageHeader, SectionCard, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { IconArrowLeft } from '@/ui/icons';
import { useServerList } from '@/features/staff/kit/serverList';
import { fetchPrepAttempts, type PrepAttempt } from '@/features/staff/placement-content/api';
import { ResultView } from '@/features/placement/result/ResultView';
import { PagedTable } from '../PagedTable';
import { prepPaths } from './paths';

const one = (v: string | string[] | undefined) => ((Array.isArray(v) ? v[0] : v) ?? '').trim();

const when = (v: string) => {
  if (!v) return '—';
  const d = new Date(v);
  return Number.isNaN(d.getTime()) ? v : d.toLocaleString();
};

function StatusCell({ status }: { status: string }) {
  if (status === 'ENDED') return <StatusBadge tone="success">ENDED</StatusBadge>;
  if (status === 'STARTED') return <StatusBadge tone="warning">In Progress</StatusBadge>;
  return <StatusBadge tone="neutral">{status || '—'}</StatusBadge>;
}

export default function PrepResultsPage() {
  usePageTitle('Placement Preparation Results');
  const router = useRouter();
  const placementId = one(router.query.placementId);
  const attemptId = one(router.query.attemptId);
  const list = useServerList<PrepAttempt>({ key: ['staff', 'placement', 'attempts', placementId], fetch: (q) => fetchPrepAttempts(placementId, q), enabled: Boolean(placementId) });
  // the result view reads the attempt from the address, so opening one only adds it there
  const show = (id: string | null) => {
    const query: Record<string, string> = { placementId };
    if (id) query.attemptId = id;
    void router.push({ pathname: router.pathname, query }, undefined, { shallow: true });
  };

  const columns: DataColumn<PrepAttempt>[] = [
    { key: 'student', header: 'Student', render: (r) => r.student },
    { key: 'attempts', header: 'Number of Attempts', render: (r) => String(r.attempts) },
    { key: 'start', header: 'Start Time', render: (r) => when(r.start) },
    { key: 'end', header: 'End Time', render: (r) => (r.status === 'ENDED' ? when(r.end) : '—') },
    { key: 'status', header: 'Status', render: (r) => <StatusCell status={r.status} /> },
    { key: 'score', header: 'Score', render: (r) => r.score },
    {
      key: 'details',
      header: 'Actions',
      render: (r) => (
        <Button size="xs" variant="light" onClick={() => show(r.id)} disabled={!r.id || r.status === 'STARTED'}>
          View Details
        </Button>
      ),
    },
  ];

  if (router.isReady && !placementId) return <ErrorState title="No test chosen" message="Open the results from the list of preparation tests." />;
  return (
    <>
      <PageHeader
        title="Placement Preparation Results"
        description="Attempts of this preparation test."
        actions={
          <Button variant="default" leftSection={<IconArrowLeft size={16} />} onClick={() => void router.push(prepPaths.list)}>
            Go Back
          </Button>
        }
      />
      <SectionCard>
        {router.isReady ? (
          <PagedTable list={list} columns={columns} rowKey={(r, i) => r.id || i} label="Attempts" schoolFilter emptyTitle="No attempts yet" />
        ) : null}
      </SectionCard>
      <Dialog opened={Boolean(attemptId)} onClose={() => show(null)} title="Attempt details" size="90%">
        {attemptId ? <ResultView /> : null}
      </Dialog>
    </>
  );
}
