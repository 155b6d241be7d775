import { useState } from 'react';
import { Button, SimpleGrid, Stack, Text } from '@mantine/core';
import { DataTable, SectionCard, StatusBadge, type DataColumn, type Tone } from '@/ui';
import { loadInsight, loadCampus, loadUsers, listError, userName, type PerformanceUser } from './api';
import { compactNumber, engagementTier, type EngagementTier, type ModuleCounts, num } from './figures';
import { ReportDrawer } from './ReportDrawer';
import { useLoaded, Widget } from './Widget';

const sumOf = (v: unknown) => (Array.isArray(v) ? v.reduce((s: number, r) => s + num((r as { count?: unknown })?.count), 0) : num(v));

function Figure({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <SectionCard>
      <Stack gap={4}>
        <Text size="sm" c="dimmed">{label}</Text>
        {children}
      </Stack>
    </SectionCard>
  );
}
const Big = ({ value }: { value: unknown }) => <Text fz="xl" fw={700}>{compactNumber(value)}</Text>;

/** Total users, active today, quiz attempts, weekly logins and (for the widest roles) the institute count. */
type LoadedQuery<T> = Parameters<typeof Widget<T>>[0]['query'];

/** `institutes` is the institute list's query when the user counts institutes, else null. */
export function HeadlineCards({ school, institutes }: { school: string | null; institutes: LoadedQuery<readonly unknown[]> | null }) {
  const campus = useLoaded(['staff', 'dashboard', 'campus', school], () => loadCampus(school!), Boolean(school));
  const dau = useLoaded(['staff', 'dashboard', 'dau', school], () => loadInsight<unknown>('dau', 0, { role_id: 3, ...(school ? { school_id: Number(school) } : {}) }));
  const campusWidget = (label: string, pick: (d: Record<string, unknown>) => unknown) => (
    <Figure label={label}>
      {school ? (
        <Widget query={campus} label={label.toLowerCase()}>{(d) => <Big value={pick(d as Record<string, unknown>)} />}</Widget>
      ) : (
        <>
          <Text fz="xl" fw={700} c="dimmed" aria-label="No figure yet">—</Text>
          <Text size="xs" c="dimmed">Choose an institute</Text>
        </>
      )}
    </Figure>
  );
  return (
    <SimpleGrid cols={{ base: 1, sm: 2, lg: institutes === null ? 4 : 5 }}>
      {campusWidget('Total users', (d) => d.total_users)}
      <Figure label="Active today">
        <Widget query={dau} label="active today">
          {(d) => <Big value={typeof d === 'object' && d ? (d as Record<string, unknown>).count ?? (d as Record<string, unknown>).users : d} />}
        </Widget>
      </Figure>
      {campusWidget('Quiz attempts this month', (d) => (Array.isArray(d.quiz_attempts) ? num((d.quiz_attempts.at(-1) as { count?: unknown })?.count) : d.quiz_attempts))}
      {campusWidget('Weekly logins', (d) => sumOf(d.weekly_logins))}
      {institutes !== null && (
        <Figure label="Institutes">
          <Widget query={institutes} kind="list" label="institutes">
            {(d) => <Big value={d.length} />}
          </Widget>
        </Figure>
      )}
    </SimpleGrid>
  );
}

const tierTone: Record<EngagementTier, Tone> = { 'Highly active': 'success', Active: 'info', Exploring: 'warning', Quiet: 'neutral' };
const pageSize = 10;

function UserList({ school, role }: { school: string; role: 'student' | 'teacher' }) {
  const [page, setPage] = useState(1);
  const [reportOf, setReportOf] = useState<string | null>(null);
  const query = { school_id: school, role, page, limit: pageSize };
  const q = useLoaded(['staff', 'dashboard', 'users', query], () => loadUsers(query));
  const engagement = useLoaded(['staff', 'dashboard', 'engagement', school], () => loadInsight('school_engagement', 30, { school_id: Number(school) }), role === 'student');
  const tiers = new Map<string, EngagementTier>();
  const e = engagement.data;
  if (e?.state === 'ok' && Array.isArray(e.data)) for (const r of e.data as (ModuleCounts & { user_id?: unknown })[]) tiers.set(String(r.user_id), engagementTier(r));
  const r = q.data;
  const columns: DataColumn<PerformanceUser>[] = [
    { key: 'name', header: 'Name', render: userName },
    { key: 'email', header: 'Email' },
    { key: 'login_count', header: 'Logins', render: (u) => compactNumber(u.login_count ?? 0) },
    ...(role === 'student'
      ? [{
          key: 'tier',
          header: 'Engagement',
          render: (u: PerformanceUser) => {
            const tier = tiers.get(u.id);
            return tier ? <StatusBadge tone={tierTone[tier]}>{tier}</StatusBadge> : <Text size="xs" c="dimmed">—</Text>;
          },
        }, {
          key: 'report',
          header: 'Report',
          render: (u: PerformanceUser) => (
            <Button size="xs" variant="light" onClick={() => setReportOf(u.id)} aria-label={`Report of ${userName(u)}`}>
              Report
            </Button>
          ),
        }]
      : []),
  ];
  return (
    <SectionCard title={role === 'student' ? 'Students' : 'Teachers'}>
      <DataTable
        columns={columns}
        rows={r?.state === 'ok' ? r.data.rows : undefined}
        rowKey={(u) => u.id}
        label={role === 'student' ? 'Students' : 'Teachers'}
        loading={!r}
        error={listError(r)}
        onRetry={() => void q.refetch()}
        retryLabel="Retry"
        emptyTitle={role === 'student' ? 'No students yet' : 'No teachers yet'}
        total={r?.state === 'ok' ? r.data.total : 0}
        page={page}
        onPageChange={setPage}
        pageSize={pageSize}
      />
      {role === 'student' && <ReportDrawer studentId={reportOf} onClose={() => setReportOf(null)} />}
    </SectionCard>
  );
}

export function People({ school }: { school: string | null }) {
  if (!school) return null;
  return (
    <SimpleGrid cols={{ base: 1, xl: 2 }}>
      <UserList school={school} role="student" />
      <UserList school={school} role="teacher" />
    </SimpleGrid>
  );
}
