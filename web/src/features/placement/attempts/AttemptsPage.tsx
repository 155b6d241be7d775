// The learner's attempts of one preparation test, each opening its result.
import Link from '@/components/AppLink';
import { useEffect } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Button } from '@mantine/core';
import { DataTable, PageHeader, usePageTitle, type DataColumn } from '@/ui';
import { useToast } from '@/components/Toast';
import { fetchTestAttempts } from '@/features/placement/attempts/attempts';
import { resultHref } from '@/features/placement/links';
import { num, text, type Row } from '@/features/placement/records';

const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v) ?? '';
const failedText = 'Failed to fetch details. Please try again.';

/** The score with its tags: pending results, pending coding, provisional marks. */
export function scoreCell(a: Row): string {
  if (a.result_pending === true || (num(a.percentage ?? a.score) === null && a.ended_at)) return 'Result pending';
  const p = num(a.percentage ?? a.score);
  let s = p === null ? '—' : `${Math.round(p * 100) / 100}%`;
  if (a.coding_pending === true) s += ', coding pending';
  if (a.provisional === true) s += ', provisional';
  return s;
}

const when = (v: unknown) => {
  const t = Date.parse(text(v));
  return Number.isFinite(t) ? new Date(t).toLocaleString() : '—';
};

export function AttemptsPage() {
  const router = useRouter();
  const id = one(router.query.id);
  const { showToast } = useToast();
  usePageTitle('Your attempts');
  const attempts = useQuery({ queryKey: ['placement', 'test-attempts', id], queryFn: () => fetchTestAttempts(id), enabled: router.isReady && Boolean(id), retry: false });
  useEffect(() => {
    if (attempts.isError) showToast('error', failedText);
  }, [attempts.isError, showToast]);

  const columns: DataColumn<Row>[] = [
    { key: 'score', header: 'Score', render: scoreCell },
    { key: 'attempted', header: 'Attempted', render: (a) => text(num(a.attempted ?? a.attempted_questions) ?? '—') },
    { key: 'at', header: 'Attempted At', render: (a) => when(a.started_at ?? a.created_at ?? a.ppa_created_at) },
    {
      key: 'action',
      header: 'Action',
      render: (a) => (
        <Button size="xs" variant="light" component={Link} href={resultHref({ placementId: id, attemptId: a.ppa_id ?? a.attempt_id })}>
          View Details
        </Button>
      ),
    },
  ];
  return (
    <>
      <PageHeader title="Your attempts" />
      <DataTable
        label="Your attempts"
        columns={columns}
        rows={attempts.data}
        rowKey={(a, i) => text(a.ppa_id ?? a.attempt_id ?? i)}
        loading={attempts.isLoading && Boolean(id)}
        error={attempts.isError ? failedText : undefined}
        onRetry={() => void attempts.refetch()}
        emptyTitle="No attempts yet"
      />
    </>
  );
}
