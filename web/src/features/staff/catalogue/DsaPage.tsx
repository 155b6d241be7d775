import { useEffect, useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Box, Group, Pagination, SimpleGrid, Stack, Table, Text, Tooltip } from '@mantine/core';
import { DataTable, EmptyState, ErrorState, PageHeader, SectionCard, SelectField, TextField, usePageTitle, type DataColumn } from '@/ui';
import { IconLock, iconSize } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';
import type { ScopeValue } from '@/features/staff/kit/scopes';
import { ScopePickers } from '../ScopePickers';
import { seesAllInstitutes } from '../PagedTable';
import { useStaffUser } from '../organisation/common';
import { dsaFreshMs, dsaPageSize, fetchDsaStats, type DsaQuery, type DsaSort, type DsaStudent } from './dsaApi';
import { dsaWindow, mayReadDsa, minutesText, rankHardest, rankStuck, studentTally, type DsaWindowChoice } from './logic';

const windows: { value: DsaWindowChoice; label: string }[] = [
  { value: '7', label: 'Last 7 days (default)' },
  { value: '14', label: 'Last 14 days' },
  { value: '30', label: 'Last 30 days' },
  { value: 'custom', label: 'Custom range...' },
];
const sorts: { value: DsaSort; label: string }[] = [
  { value: 'inactive', label: 'Most Inactive (default)' },
  { value: 'active', label: 'Most Active' },
  { value: 'solved', label: 'Most Solved' },
  { value: 'stuck', label: 'Most Stuck' },
];
const minDays = Array.from({ length: 7 }, (_, i) => ({ value: String(i + 1), label: `≥ ${i + 1} day${i ? 's' : ''}` }));
const weekdays = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];
const searchDelayMs = 300;

function ActivityStrip({ days }: { days: number[] }) {
  return (
    <Group gap={2} wrap="nowrap" role="img" aria-label={`Activity by day (Mon–Sun): ${days.map((n, i) => `${weekdays[i]} ${n}`).join(', ')}`}>
      {days.map((n, i) => (
        <Tooltip key={i} label={`${weekdays[i]}: ${n}`}>
          <Box w={10} h={16} style={{ borderRadius: 2, background: n ? 'var(--mantine-color-green-6)' : 'var(--mantine-color-gray-3)' }} />
        </Tooltip>
      ))}
    </Group>
  );
}

const idleText = (s: DsaStudent) =>
  s.lastActiveAt ? `No practice in this window. Last active on ${new Date(s.lastActiveAt).toLocaleDateString()}` : 'Has never practised DSA.';

const columns: DataColumn<DsaStudent>[] = [
  {
    key: 'name',
    header: 'Student',
    render: (s) => (
      <Stack gap={0}>
        <Text size="sm" fw={500}>{s.name}</Text>
        <Text size="xs" c="dimmed">{s.email}</Text>
        {s.activeDays === 0 && s.submits === 0 ? <Text size="xs" c="orange">{idleText(s)}</Text> : null}
      </Stack>
    ),
  },
  { key: 'solved', header: 'Solved', render: (s) => s.solved, align: 'right' },
  { key: 'unsolved', header: 'Attempted, unsolved', render: (s) => s.attemptedUnsolved, align: 'right' },
  { key: 'clean', header: 'Clean passes', render: (s) => s.clean, align: 'right' },
  { key: 'assisted', header: 'Assisted passes', render: (s) => s.assisted, align: 'right' },
  { key: 'submits', header: 'Submits', render: (s) => s.submits, align: 'right' },
  { key: 'passes', header: 'Passes', render: (s) => s.passes, align: 'right' },
  { key: 'days', header: 'Active days', render: (s) => s.activeDays, align: 'right' },
  { key: 'minutes', header: 'Active minutes', render: (s) => s.activeMinutes, align: 'right' },
  { key: 'activity', header: 'Activity by day (Mon–Sun)', render: (s) => <ActivityStrip days={s.activity} /> },
];

function Card({ label, value, note }: { label: string; value: string; note?: string }) {
  return (
    <SectionCard>
      <Text size="xs" c="dimmed">{label}</Text>
      <Text fw={700} size="xl" aria-label={label}>{value}</Text>
      {note ? <Text size="xs" c="dimmed">{note}</Text> : null}
    </SectionCard>
  );
}

function Statistics() {
  const user = useStaffUser();
  const pickSchool = seesAllInstitutes(user.role_id);
  const [scope, setScope] = useState<ScopeValue>({});
  const [choice, setChoice] = useState<DsaWindowChoice>('7');
  const [custom, setCustom] = useState({ from: '', to: '' });
  const [target, setTarget] = useState('3');
  const [sort, setSort] = useState<DsaSort>('inactive');
  const [search, setSearch] = useState('');
  const [sent, setSent] = useState('');
  const [page, setPage] = useState(1);
  useEffect(() => {
    const t = setTimeout(() => setSent(search.trim()), searchDelayMs);
    return () => clearTimeout(t);
  }, [search]);
  const range = useMemo(() => dsaWindow(choice, custom), [choice, custom]);
  const school = pickSchool ? scope.school ?? undefined : user.school_id ? String(user.school_id) : undefined;
  const query: DsaQuery | null =
    'error' in range
      ? null
      : {
          school_id: school,
          from: range.from,
          to: range.to,
          category_id: scope.course ?? undefined,
          sub_category_id: scope.semester ?? undefined,
          division_id: scope.division ?? undefined,
          batch_id: scope.batch ?? undefined,
          min_days: Number(target),
          search: sent || undefined,
          sort,
          page,
          limit: dsaPageSize,
        };
  useEffect(() => setPage(1), [choice, custom.from, custom.to, target, sort, sent, scope.school, scope.course, scope.semester, scope.division, scope.batch]);
  const stats = useQuery({
    queryKey: ['staff', 'dsa-stats', query],
    queryFn: ({ signal }) => fetchDsaStats(query!, signal),
    enabled: query !== null,
    staleTime: dsaFreshMs,
    keepPreviousData: true,
    retry: false,
  });
  const d = stats.data;
  const stuck = d ? rankStuck(d.stuckQuestions) : [];
  const hardest = d ? rankHardest(d.hardest) : [];

  return (
    <Stack gap="md">
      <SectionCard>
        <Stack gap="sm">
          <ScopePickers levels={pickSchool ? ['school', 'course', 'semester', 'division', 'batch'] : ['course', 'semester', 'division', 'batch']} value={{ ...scope, school: school ?? null }} onChange={setScope} />
          <Group gap="sm" align="flex-start" wrap="wrap">
            <TextField label="Search" placeholder="Name or e-mail" value={search} onChange={(e) => setSearch(e.currentTarget.value)} w={220} />
            <SelectField label="Window" data={windows} value={choice} onChange={(v) => setChoice((v as DsaWindowChoice) ?? '7')} w={200} />
            {choice === 'custom' ? (
              <>
                <TextField type="date" label="From" value={custom.from} onChange={(e) => setCustom({ ...custom, from: e.currentTarget.value })} w={170} />
                <TextField type="date" label="To" value={custom.to} onChange={(e) => setCustom({ ...custom, to: e.currentTarget.value })} w={170} />
              </>
            ) : null}
            <SelectField label="Min Days Target" data={minDays} value={target} onChange={(v) => setTarget(v ?? '3')} w={140} />
            <SelectField label="Sort" data={sorts} value={sort} onChange={(v) => setSort((v as DsaSort) ?? 'inactive')} w={220} />
          </Group>
          {'error' in range ? <Text size="sm" c="red" role="alert">{range.error}</Text> : null}
        </Stack>
      </SectionCard>
      {stats.isError && !d ? <ErrorState message={errorText(stats.error)} onRetry={() => void stats.refetch()} retryLabel="Retry" /> : null}
      {d ? (
        <>
          <SimpleGrid cols={{ base: 2, md: 4 }} spacing="sm">
            <Card label="Practising" value={`${d.practising} of ${d.roster}`} note={`Active on at least ${target} different day${target === '1' ? '' : 's'}`} />
            <Card label="No activity" value={String(d.noActivity)} note="No practice events, including students who never opened the app" />
            <Card label="Stuck" value={String(d.stuck)} note={d.topStuckQuestion ? `Most stuck on: ${d.topStuckQuestion}` : 'Failed a question 3 or more times and never passed'} />
            <Card label="Help only" value={String(d.helpOnly)} note="Every pass used a hint" />
          </SimpleGrid>
          {d.medianMinutes !== null ? <Text size="sm" c="dimmed">Median active time: {minutesText(d.medianMinutes)}</Text> : null}
          <DataTable label="Students" columns={columns} rows={d.students} rowKey={(s) => s.id} loading={stats.isFetching && !d.students.length} emptyTitle="No students match these filters" />
          {d.total > dsaPageSize ? <Pagination value={page} onChange={setPage} total={Math.ceil(d.total / dsaPageSize)} aria-label="Pages of students" /> : null}
          <SimpleGrid cols={{ base: 1, md: 2 }} spacing="md">
            <SectionCard title="Where students are stuck">
              {stuck.length ? (
                <Table>
                  <Table.Thead><Table.Tr><Table.Th>Question</Table.Th><Table.Th>Section</Table.Th><Table.Th>Stuck students</Table.Th><Table.Th>Fails</Table.Th></Table.Tr></Table.Thead>
                  <Table.Tbody>
                    {stuck.map((q, i) => (
                      <Table.Tr key={i}><Table.Td>{q.title}</Table.Td><Table.Td>{q.section}</Table.Td><Table.Td>{q.stuckStudents}</Table.Td><Table.Td>{q.fails}</Table.Td></Table.Tr>
                    ))}
                  </Table.Tbody>
                </Table>
              ) : (
                <Text size="sm" c="dimmed">Nobody is stuck in this window</Text>
              )}
            </SectionCard>
            <SectionCard title="Hardest questions">
              {hardest.length ? (
                <Table>
                  <Table.Thead><Table.Tr><Table.Th>Question</Table.Th><Table.Th>Attempts</Table.Th><Table.Th>Fail rate</Table.Th></Table.Tr></Table.Thead>
                  <Table.Tbody>
                    {hardest.map((q, i) => (
                      <Table.Tr key={i}>
                        <Table.Td>
                          {q.title}
                          {q.errors ? <Text size="xs" c="dimmed">{q.errors} error{q.errors === 1 ? '' : 's'} (Request failed, not a student mistake)</Text> : null}
                        </Table.Td>
                        <Table.Td>{studentTally(q).attempts}</Table.Td>
                        <Table.Td>{Math.round(q.failRate * 100)}%</Table.Td>
                      </Table.Tr>
                    ))}
                  </Table.Tbody>
                </Table>
              ) : (
                <Text size="sm" c="dimmed">No bottleneck questions identified</Text>
              )}
            </SectionCard>
          </SimpleGrid>
          <Text size="xs" c="dimmed">Clean means solved without unlocking a hint. Counting starts on the day tracking began, so older days show zero.</Text>
        </>
      ) : null}
    </Stack>
  );
}

/** "/panel/dsa": how the roster practises DSA problems, for teachers and administrators. */
export function DsaPage() {
  usePageTitle('DSA Practice');
  const user = useStaffUser();
  if (!mayReadDsa(user.role_id)) {
    return <EmptyState icon={<IconLock size={iconSize.state} stroke={1.5} />} title="Access Restricted" message="This page is for teachers and admins." />;
  }
  return (
    <Stack gap="md">
      <PageHeader title="DSA Practice" description="Who practises, who is stuck, and where." />
      <Statistics />
    </Stack>
  );
}
