import { useState } from 'react';
import Link from '@/components/AppLink';
import { Anchor, Group, Progress, Stack, Text } from '@mantine/core';
import { useAppSelector } from '@/store/hooks';
import { can } from '@/features/staff/kit/permissions';
import { mayOpen } from '@/features/staff/kit/access';
import { StatusCell } from '../organisation/common';
import { DataTable, SectionCard, SelectField, type DataColumn } from '@/ui';
import { listError, loadColleges, setCollegeActive, type College } from './api';
import { barColour, loginShare } from './figures';
import { PeriodPicker, type PeriodValue } from './PeriodPicker';
import { useLoaded } from './Widget';

const bands = ['All Colleges', 'Critical', 'Average', 'Good'] as const;
const sorts = ['Name (A–Z)', 'Least Active', 'Most Active'] as const;
const pageSize = 10;
/** Narrowed to the user's own institutes, every college comes at once and is paged here. */
const narrowedLimit = 500;

const studentShare = (c: College) => loginShare(c.students_active, c.students_total).percent;
const band = (p: number) => (barColour(p) === 'green' ? 'Good' : barColour(p) === 'yellow' ? 'Average' : 'Critical');

function LoginBar({ active, total, href }: { active: unknown; total: unknown; href: string | null }) {
  const s = loginShare(active, total);
  return (
    <Stack gap={2} miw={140}>
      {href ? (
        <Anchor component={Link} href={href} size="sm">
          {s.text}
        </Anchor>
      ) : (
        <Text size="sm">{s.text}</Text>
      )}
      <Progress value={s.percent} color={barColour(s.percent)} size="sm" aria-label={s.text} />
    </Stack>
  );
}

/** Active or inactive colleges with their login shares and the status switch. */
export function Colleges({ active, only }: { active: boolean; only: string | null }) {
  const [page, setPage] = useState(1);
  const [filter, setFilter] = useState<(typeof bands)[number]>('All Colleges');
  const [sort, setSort] = useState<(typeof sorts)[number]>('Name (A–Z)');
  const [period, setPeriod] = useState<PeriodValue>({ period: 'daily' });
  const narrowed = only !== null;
  const query = { active, page: narrowed ? 1 : page, limit: narrowed ? narrowedLimit : pageSize, ...period };
  const q = useLoaded(['staff', 'dashboard', 'colleges', query], () => loadColleges(query));
  const r = q.data;
  let rows = r?.state === 'ok' ? r.data.rows : undefined;
  if (rows && narrowed) rows = rows.filter((c) => c.id === only);
  if (rows && filter !== 'All Colleges') rows = rows.filter((c) => band(studentShare(c)) === filter);
  if (rows) {
    rows = [...rows].sort((a, b) =>
      sort === 'Name (A–Z)' ? a.name.localeCompare(b.name) : sort === 'Least Active' ? studentShare(a) - studentShare(b) : studentShare(b) - studentShare(a));
  }
  const total = narrowed ? rows?.length ?? 0 : r?.state === 'ok' ? r.data.total : 0;
  const error = listError(r);
  const user = useAppSelector((st) => st.userData);
  const opensUsers = mayOpen(user, '/panel/users-performance');
  const link = (c: College, role: string) => (opensUsers ? `/panel/users-performance?school_id=${encodeURIComponent(c.id)}&role=${role}` : null);
  const columns: DataColumn<College>[] = [
    { key: 'name', header: 'College' },
    { key: 'students', header: 'Students Login', render: (c) => <LoginBar active={c.students_active} total={c.students_total} href={link(c, 'student')} /> },
    { key: 'teachers', header: 'Teachers Login', render: (c) => <LoginBar active={c.teachers_active} total={c.teachers_total} href={link(c, 'teacher')} /> },
    {
      key: 'status',
      header: 'Status',
      render: (c) => (
        <StatusCell allowed={can(user, 'institutes', 'active')} active={c.active} label={`Status of ${c.name}`} onChange={(next) => setCollegeActive(c.id, next).then(() => void q.refetch())} />
      ),
    },
  ];
  return (
    <SectionCard title={active ? 'Active colleges performance' : 'Inactive colleges performance'}>
      <Group gap="sm" align="flex-end" wrap="wrap" mb="sm">
        <SelectField label="Show" data={[...bands]} value={filter} allowDeselect={false} w={160} onChange={(v) => setFilter((v ?? 'All Colleges') as typeof filter)} />
        <SelectField label="Sort by" data={[...sorts]} value={sort} allowDeselect={false} w={160} onChange={(v) => setSort((v ?? 'Name (A–Z)') as typeof sort)} />
        <PeriodPicker value={period} onChange={(v) => {
          setPeriod(v);
          setPage(1);
        }} />
      </Group>
      <DataTable
        columns={columns}
        rows={rows}
        rowKey={(c) => c.id}
        label={active ? 'Active colleges' : 'Inactive colleges'}
        loading={!r}
        error={error}
        onRetry={() => void q.refetch()}
        retryLabel="Retry"
        emptyTitle="No colleges here"
        total={narrowed ? undefined : total}
        page={narrowed ? undefined : page}
        onPageChange={narrowed ? undefined : setPage}
        pageSize={pageSize}
      />
    </SectionCard>
  );
}
