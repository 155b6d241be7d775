import Link from '@/components/AppLink';
import { Button } from '@mantine/core';
import { PageHeader, SectionCard, usePageTitle, type DataColumn } from '@/ui';
import { useServerList } from '@/features/staff/kit/serverList';
import { fetchInterviewResults, type InterviewResult } from '@/features/staff/placement-content/interviews';
import { PagedTable } from '../PagedTable';
import { shownDate } from './InterviewSetsPage';

export default function InterviewResultsPage() {
  usePageTitle('AI Interview Results');
  const list = useServerList<InterviewResult>({ key: ['staff', 'ai-interview', 'results'], fetch: fetchInterviewResults });
  const columns: DataColumn<InterviewResult>[] = [
    { key: 'interview', header: 'Interview', render: (r) => (r.student ? `${r.interview} · ${r.student}` : r.interview) },
    { key: 'taken', header: 'Taken on', render: (r) => shownDate(r.takenOn) },
    { key: 'score', header: 'Score', render: (r) => (r.score === null ? '—' : `${Math.round(r.score)}%`) },
    {
      key: 'report',
      header: 'Actions',
      render: (r) =>
        r.id ? (
          <Button size="xs" variant="light" component={Link} href={`/ai_interview/result/?${new URLSearchParams({ id: r.id })}`}>
            View report
          </Button>
        ) : null,
    },
  ];
  return (
    <>
      <PageHeader title="AI Interview Results" description="Every interview you take, with its full report." />
      <SectionCard>
        <PagedTable list={list} columns={columns} rowKey={(r, i) => r.id || i} label="AI interview results" emptyTitle="No interviews yet" />
      </SectionCard>
    </>
  );
}
