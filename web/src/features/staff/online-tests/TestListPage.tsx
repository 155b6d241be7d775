import { useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ActionIcon, Button, Group, MultiSelect, SimpleGrid, Stack, Text, Tooltip } from '@mantine/core';
import { PageHeader, SectionCard, SelectField, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { IconCalendarEvent, IconCopy, IconPlus, IconPrinter, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { can } from '@/features/staff/kit/permissions';
import { useServerList } from '@/features/staff/kit/serverList';
import { fetchDivisions, instituteTypes, type ScopeValue } from '@/features/staff/kit/scopes';
import {
  cloneTest, deleteTest, fetchTestList, panelTestKey, printTestPaper, setTestActive, testEditorPath, testListKey, testResultPath,
  type StaffTestRow, type TestCards, type TestListFilter, type TestListPage, type Trend,
} from '@/features/staff/online-tests';
import { PagedTable, useStaffScope } from '../PagedTable';
import { ScopePickers } from '../ScopePickers';
import { ConfirmedAction, DeleteAction, StatusSwitch } from '../rowActions';
import { ScheduleTestDialog } from './ScheduleTestDialog';

const completions = [
  { value: '', label: 'All' },
  { value: 'unattempted', label: 'Unattempted' },
  { value: 'low', label: 'Low completion rate' },
  { value: 'high', label: 'High completion rate' },
];
const ranges = [
  { value: '0', label: 'All Time' },
  { value: '30', label: 'Last 30 Days' },
  { value: '60', label: 'Last 60 Days' },
  { value: '90', label: 'Last 90 Days' },
];

const trendTone: Record<Trend, 'success' | 'danger' | 'neutral'> = { Increase: 'success', Decrease: 'danger', 'No Change': 'neutral' };
const shown = (n: number | null, unit = '') => (n === null ? '—' : `${Number.isInteger(n) ? n : n.toFixed(1)}${unit}`);

function Card({ title, value, trend }: { title: string; value: string; trend?: Trend | null }) {
  return (
    <SectionCard>
      <Stack gap={4}>
        <Text size="sm" c="dimmed">
          {title}
        </Text>
        <Group gap="xs" align="baseline">
          <Text fw={700} fz="xl">
            {value}
          </Text>
          {trend ? <StatusBadge tone={trendTone[trend]}>{trend}</StatusBadge> : null}
        </Group>
      </Stack>
    </SectionCard>
  );
}

function Cards({ cards }: { cards: TestCards | undefined }) {
  const c = cards;
  return (
    <SimpleGrid cols={{ base: 1, sm: 2, lg: 4 }} mb="md">
      <Card title="Average Score" value={shown(c?.averageScore ?? null, '%')} trend={c?.averageScoreTrend} />
      <Card title="Completion Rate" value={shown(c?.completionRate ?? null, '%')} trend={c?.completionRateTrend} />
      <Card title="Total Online Tests" value={shown(c?.totalTests ?? null)} />
      <Card title="Tests with low completion rate" value={shown(c?.lowCompletion ?? null)} />
    </SimpleGrid>
  );
}

function PrintAction({ row }: { row: StaffTestRow }) {
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const print = async () => {
    setBusy(true);
    await printTestPaper(row.id, showToast);
    setBusy(false);
  };
  return (
    <Tooltip label="Print">
      <ActionIcon variant="subtle" aria-label={`Print ${row.title}`} loading={busy} onClick={() => void print()}>
        <IconPrinter size={iconSize.inline} />
      </ActionIcon>
    </Tooltip>
  );
}

export default function TestListPage() {
  usePageTitle('Online Test Reports');
  const router = useRouter();
  const queryClient = useQueryClient();
  const { user, allInstitutes, scope, setScope } = useStaffScope();
  const [type, setType] = useState('');
  const [divisions, setDivisions] = useState<string[]>([]);
  const [completion, setCompletion] = useState('');
  const [days, setDays] = useState('0');
  const [scheduling, setScheduling] = useState(false);
  const divisionList = useQuery({
    queryKey: ['staff', 'scope', 'division', [scope.school, scope.course, scope.semester]],
    queryFn: () => fetchDivisions(scope),
    enabled: Boolean(scope.school && scope.course && scope.semester),
    staleTime: 5 * 60_000,
  });
  const filter: TestListFilter = {
    type: type || null, school: scope.school, course: scope.course, semester: scope.semester, divisions, completion: completion || null, days: Number(days),
  };
  const list = useServerList<StaffTestRow, TestListPage>({ key: [...testListKey, filter], fetch: (q) => fetchTestList(q, filter) });
  const refresh = () => void queryClient.invalidateQueries({ queryKey: testListKey });

  const changeScope = (next: ScopeValue) => {
    setScope(next);
    setDivisions([]);
  };
  const edit = (row: StaffTestRow) => {
    queryClient.removeQueries({ queryKey: panelTestKey(row.id) });
    void router.push(testEditorPath(row.id));
  };

  const columns: DataColumn<StaffTestRow>[] = [
    {
      key: 'details',
      header: 'TEST DETAILS',
      render: (r) => (
        <Group gap="xs" wrap="nowrap">
          <Text size="sm" fw={600}>
            {r.title || '—'}
          </Text>
          <StatusBadge tone={r.draft ? 'warning' : 'success'}>{r.draft ? 'DRAFT' : 'LIVE'}</StatusBadge>
        </Group>
      ),
    },
    { key: 'institute', header: 'INSTITUTE', render: (r) => r.institute || '—' },
    {
      key: 'marks',
      header: 'DETAILS',
      render: (r) => (
        <Stack gap={0}>
          <Text size="sm">{`${r.totalMarks} Marks`}</Text>
          <Text size="sm" c="dimmed">{`${r.duration} mins`}</Text>
        </Stack>
      ),
    },
    { key: 'questions', header: 'TOTAL QUESTIONS', render: (r) => String(r.questionCount) },
    { key: 'completion', header: 'COMPLETION', render: (r) => (r.completion === null ? '—' : shown(r.completion, '%')) },
    {
      key: 'actions',
      header: 'ACTIONS',
      render: (r) => (
        <Group gap={4} wrap="nowrap">
          {can(user, 'onlineTest', 'update') ? (
            <Button size="xs" variant="light" onClick={() => edit(r)}>
              Edit
            </Button>
          ) : null}
          {can(user, 'results', 'visible') ? (
            <Button size="xs" variant="light" component={Link} href={testResultPath(r.id, r.schoolId || undefined)}>
              View Result
            </Button>
          ) : null}
          {can(user, 'onlineTest', 'clone') ? (
            <ConfirmedAction
              tooltip="Clone"
              label={`Clone ${r.title}`}
              icon={<IconCopy size={iconSize.inline} />}
              title="Clone Test"
              message="Are you sure you want to clone this test? This action cannot be undone."
              confirmLabel="Clone"
              run={() => cloneTest(r.id)}
              successText="Test cloned successfully!!"
              onDone={refresh}
            />
          ) : null}
          {can(user, 'onlineTest', 'delete') ? (
            <DeleteAction
              thing="test"
              message="Are you sure you want to delete this test? This action cannot be undone."
              successText="Test deleted successfully!!"
              onDelete={() => deleteTest(r.id)}
              onDone={refresh}
            />
          ) : null}
          <PrintAction row={r} />
          {can(user, 'onlineTest', 'active') ? (
            <StatusSwitch active={r.active} label={`Status of ${r.title}`} successText="Test status updated successfully!" onChange={(next) => setTestActive(r.serverId, next)} />
          ) : null}
        </Group>
      ),
    },
  ];

  return (
    <>
      <PageHeader
        title="Online Test Reports"
        description="Schedule tests, track attempts, and review scores across your institute."
        actions={
          can(user, 'onlineTest', 'add') ? (
            <>
              <Button variant="default" leftSection={<IconCalendarEvent size={16} />} onClick={() => setScheduling(true)}>
                Schedule Test
              </Button>
              <Button component={Link} href={testEditorPath()} leftSection={<IconPlus size={16} />}>
                Create Test
              </Button>
            </>
          ) : null
        }
      />
      <Cards cards={list.data?.cards} />
      <SectionCard>
        <Group gap="sm" align="flex-end" mb="sm" wrap="wrap">
          <SelectField label="Type" data={instituteTypes} value={type} onChange={(v) => setType(v ?? '')} allowDeselect={false} w={160} />
          <ScopePickers levels={allInstitutes ? ['school', 'course', 'semester'] : ['course', 'semester']} value={scope} onChange={changeScope} />
          <MultiSelect
            label="Divisions"
            placeholder={divisions.length ? undefined : 'Select divisions'}
            data={divisionList.data ?? []}
            value={divisions}
            onChange={setDivisions}
            disabled={!divisionList.data}
            clearable
            w={220}
          />
          <SelectField label="Completion" data={completions} value={completion} onChange={(v) => setCompletion(v ?? '')} allowDeselect={false} w={200} />
          <SelectField label="Date Range" data={ranges} value={days} onChange={(v) => setDays(v ?? '0')} allowDeselect={false} w={160} />
        </Group>
        <PagedTable list={list} columns={columns} rowKey={(r) => r.id} label="Online tests" searchPlaceholder="Search by title" emptyTitle="No tests yet" />
      </SectionCard>
      <ScheduleTestDialog opened={scheduling} onClose={() => setScheduling(false)} onCreated={refresh} />
    </>
  );
}
