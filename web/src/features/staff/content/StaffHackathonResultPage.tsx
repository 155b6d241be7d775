// "Hackathon results": every registered student's attempt, with the attempt's code.
import { useMemo, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Button, Group, SegmentedControl, SimpleGrid, Text } from '@mantine/core';
import { DataTable, EmptyState, PageHeader, SectionCard, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { AttemptCodeViewer } from '@/features/practice/AttemptCodeViewer';
import { fetchHackathon } from '@/features/hackathons';
import { queryText } from '@/features/hackathons/links';
import { attemptRate, fetchResults, type StudentResult } from './hackathonsApi';

const filters = ['All', 'Attempted', 'Not attempted'] as const;

function statusOf(s: StudentResult) {
  if (s.status === 'none') return <Text size="sm" c="dimmed">Not attempted</Text>;
  if (s.status === 'started') return <StatusBadge tone="warning">In progress</StatusBadge>;
  return (
    <Group gap={6}>
      <StatusBadge tone="success">Done</StatusBadge>
      {s.correct !== null ? <Text size="sm">{`${s.correct} correct`}</Text> : null}
    </Group>
  );
}

export function StaffHackathonResultPage() {
  usePageTitle('Hackathon results');
  const router = useRouter();
  const id = queryText(router.query.hackathonId);
  const ready = router.isReady && Boolean(id);
  const results = useQuery({ queryKey: ['hackathons', 'staff-results', id], queryFn: () => fetchResults(id), enabled: ready, retry: false });
  const contest = useQuery({ queryKey: ['hackathons', 'one', id], queryFn: () => fetchHackathon(id), enabled: ready });
  const [filter, setFilter] = useState<(typeof filters)[number]>('All');
  const [search, setSearch] = useState('');
  const [viewing, setViewing] = useState<string | null>(null);
  const rows = useMemo(() => {
    const q = search.trim().toLowerCase();
    return results.data?.students.filter(
      (s) => (filter === 'All' || (filter === 'Attempted') === (s.status !== 'none')) && (!q || s.email.toLowerCase().includes(q)),
    );
  }, [results.data, filter, search]);
  const columns: DataColumn<StudentResult>[] = [
    { key: 'name', header: 'Student' },
    { key: 'email', header: 'Email' },
    { key: 'status', header: 'Status', render: statusOf },
    {
      key: 'code',
      header: 'Code',
      render: (s) =>
        s.attachmentId ? (
          <Button size="xs" variant="light" onClick={(e) => {
            e.stopPropagation();
            setViewing(s.attachmentId);
          }}>
            View code
          </Button>
        ) : (
          <Text size="sm" c="dimmed">-</Text>
        ),
    },
  ];
  if (router.isReady && !id) return <EmptyState title="Results not found" />;
  return (
    <section className="staff-hackathon-results">
      <PageHeader title="Hackathon results" description="Review per-student attempts. Click a row to see every submission a student made." />
      {contest.data?.name ? <Text fw={600} mb="sm">{contest.data.name}</Text> : null}
      {results.data ? (
        <SimpleGrid cols={{ base: 2, sm: 3 }} mb="md">
          <SectionCard title="Registered">
            <Text size="xl" fw={700}>{results.data.registered}</Text>
          </SectionCard>
          <SectionCard title="Attempt rate">
            <Text size="xl" fw={700}>{`${attemptRate(results.data)}%`}</Text>
          </SectionCard>
        </SimpleGrid>
      ) : null}
      <DataTable
        label="Students"
        columns={columns}
        rows={rows}
        rowKey={(s) => s.key}
        loading={!router.isReady || results.isLoading}
        error={results.isError ? 'Results not found' : undefined}
        onRetry={() => void results.refetch()}
        searchable
        searchPlaceholder="Search by e-mail"
        search={search}
        onSearchChange={setSearch}
        onRowClick={(s) => s.attachmentId && setViewing(s.attachmentId)}
        toolbar={<SegmentedControl aria-label="Attempts" value={filter} onChange={(v) => setFilter(v as (typeof filters)[number])} data={[...filters]} />}
        emptyTitle="No students registered yet"
        noMatchTitle="No students match"
      />
      <AttemptCodeViewer opened={viewing !== null} onClose={() => setViewing(null)} attachmentId={viewing ?? ''} hackathonId={id} />
    </section>
  );
}
