import { useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Button, Group } from '@mantine/core';
import { DataTable, PageHeader, SectionCard, SelectField, TextField, usePageTitle, type DataColumn } from '@/ui';
import { IconDownload } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { saveWorkbook, savePdf } from '@/features/staff/kit/exports';
import { listError, loadCourses, loadUsers, offlineListText, userName, type PerformanceUser, type UserListQuery } from './api';
import { PeriodPicker, type PeriodValue } from './PeriodPicker';
import { useLoaded } from './Widget';

const param = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v) ?? '';
const sorts = ['Name (A–Z)', 'Most Active', 'Least Active'] as const;
const pageSize = 20;
const exportColumns = ['S.No', 'Name', 'Email', 'Course', 'Quiz Performance', 'Quizzes Attempted', 'Login Count'];
const exportLimit = -1;

const percent = (v: unknown) => (Number.isFinite(Number(v)) ? `${Math.round(Number(v) * 10) / 10}%` : '—');
const exportRow = (u: PerformanceUser, i: number) => [i + 1, userName(u), u.email ?? '', u.course ?? '', percent(u.quiz_performance), Number(u.quizzes_attempted ?? 0), Number(u.login_count ?? 0)];

export default function UsersPerformancePage() {
  const router = useRouter();
  const school = param(router.query.school_id);
  const role: UserListQuery['role'] = param(router.query.role) === 'teacher' ? 'teacher' : 'student';
  const title = role === 'teacher' ? 'Teachers performance' : 'Students performance';
  usePageTitle(title);
  const { showToast } = useToast();
  const [page, setPage] = useState(1);
  const [search, setSearch] = useState('');
  const [course, setCourse] = useState<string | null>(null);
  const [sort, setSort] = useState<(typeof sorts)[number]>('Name (A–Z)');
  const [period, setPeriod] = useState<PeriodValue>({ period: 'daily' });
  const [exporting, setExporting] = useState<'xlsx' | 'pdf' | null>(null);
  const courses = useQuery({ queryKey: ['staff', 'classes'], queryFn: loadCourses, staleTime: 5 * 60_000, retry: false });
  const filters = { school_id: school, role, ...(search.trim() ? { search: search.trim() } : {}), ...(course ? { course } : {}), sort, ...period };
  const query: UserListQuery = { ...filters, page, limit: pageSize };
  const q = useLoaded(['staff', 'users-performance', query], () => loadUsers(query), Boolean(school) && router.isReady);
  const r = q.data;
  const columns: DataColumn<PerformanceUser>[] = [
    { key: 'sno', header: 'S.No', render: (_, i) => (page - 1) * pageSize + i + 1 },
    { key: 'name', header: 'Name', render: userName },
    { key: 'email', header: 'Email' },
    { key: 'course', header: 'Course' },
    { key: 'quiz_performance', header: 'Quiz Performance', render: (u) => percent(u.quiz_performance) },
    { key: 'quizzes_attempted', header: 'Quizzes Attempted', render: (u) => Number(u.quizzes_attempted ?? 0) },
    { key: 'login_count', header: 'Login Count', render: (u) => Number(u.login_count ?? 0) },
  ];

  const everyone = async () => {
    const all = await loadUsers({ ...filters, page: 1, limit: exportLimit });
    if (all.state !== 'ok') throw new Error(all.state === 'offline' ? offlineListText : 'Could not load the users to export.');
    return all.data.rows;
  };
  const exportAs = async (kind: 'xlsx' | 'pdf') => {
    setExporting(kind);
    const fileName = `${role === 'teacher' ? 'Teachers' : 'Students'}_Performance.${kind}`;
    let rows: PerformanceUser[];
    try {
      rows = await everyone();
    } catch (e) {
      showToast('error', e instanceof Error && e.message ? e.message : 'Could not load the users to export.');
      setExporting(null);
      return;
    }
    try {
      // one toast: the page's word in the export's place
      if (kind === 'xlsx')
        await saveWorkbook(fileName, (wb) => {
          const sheet = wb.addWorksheet('Performance');
          sheet.addRow(exportColumns).font = { bold: true };
          rows.forEach((u, i) => sheet.addRow(exportRow(u, i)));
        }, showToast, 'Excel file exported successfully');
      else
        await savePdf(fileName, (doc, table) => {
          doc.text(title, 40, 40);
          table({ head: [exportColumns], body: rows.map(exportRow), startY: 56 });
        }, showToast, 'PDF exported successfully');
    } catch {
      // the file export has already shown why the file was not saved
    } finally {
      setExporting(null);
    }
  };

  return (
    <>
      <PageHeader
        title={title}
        actions={
          <>
            <Button variant="default" leftSection={<IconDownload size={16} />} loading={exporting === 'xlsx'} disabled={!school || exporting !== null} onClick={() => void exportAs('xlsx')}>
              Export to Excel
            </Button>
            <Button variant="default" leftSection={<IconDownload size={16} />} loading={exporting === 'pdf'} disabled={!school || exporting !== null} onClick={() => void exportAs('pdf')}>
              Export to PDF
            </Button>
          </>
        }
      />
      <SectionCard>
        <Group gap="sm" align="flex-end" wrap="wrap" mb="sm">
          <TextField label="Search" value={search} onChange={(e) => {
            setSearch(e.currentTarget.value);
            setPage(1);
          }} w={220} />
          <SelectField
            label="Course"
            placeholder={courses.isError ? 'Could not load courses' : 'All courses'}
            data={courses.data ?? []}
            value={course}
            onChange={(v) => {
              setCourse(v);
              setPage(1);
            }}
            clearable
            searchable
            w={200}
          />
          <SelectField label="Sort by" data={[...sorts]} value={sort} allowDeselect={false} w={160} onChange={(v) => {
            setSort((v ?? 'Name (A–Z)') as typeof sort);
            setPage(1);
          }} />
          <PeriodPicker value={period} onChange={(v) => {
            setPeriod(v);
            setPage(1);
          }} />
        </Group>
        <DataTable
          columns={columns}
          rows={!school ? [] : r?.state === 'ok' ? r.data.rows : undefined}
          rowKey={(u) => u.id}
          label={title}
          loading={Boolean(school) && !r}
          error={listError(r)}
          onRetry={() => void q.refetch()}
          retryLabel="Retry"
          emptyTitle={school ? 'No users match these filters' : 'No institute chosen'}
          total={r?.state === 'ok' ? r.data.total : 0}
          page={page}
          onPageChange={setPage}
          pageSize={pageSize}
        />
      </SectionCard>
    </>
  );
}
