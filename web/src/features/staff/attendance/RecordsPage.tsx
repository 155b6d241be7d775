// "Attendance Records": lectures 20 at a time as the list scrolls, a lecture's students with their
// marks, and a semester's student summary with its spreadsheet.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useInfiniteQuery, useQuery } from '@tanstack/react-query';
import { Button, Group, SegmentedControl, Stack, Table, Text } from '@mantine/core';
import { DataTable, Dialog, ErrorState, LoadingState, PageHeader, SectionCard, SelectField, StatusBadge, TextField, usePageTitle, type DataColumn } from '@/ui';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { attendanceUrls } from '@/lib/results/attendanceUrls';
import { normaliseLecture, type Lecture } from '@/features/lectures/calendar';
import { lectureRow, recordAction, rosterStudents, serverCounts, sheetMarks } from '@/features/lectures/board';
import { saveWorkbook } from '@/features/staff/kit/exports';
import type { ScopeValue } from '@/features/staff/kit/scopes';
import { lectureDay, timeRange } from '@/features/lectures';
import { seesAllInstitutes } from '../PagedTable';
import { ScopeSelect } from '../ScopePickers';
import { useStaffUser } from '../organisation/common';
import { MarkingPanel } from './MarkingPanel';
import { fetchLecturePage, fetchLectureStudents, fetchStudentSummary, fetchTeacherOptions, lecturePageSize, type RecordFilters } from './api';

export const reportFileName = 'Attendance_Report.xlsx';
export const sortKey = 'attendance_records_sort';
const urls = attendanceUrls();

const percentOf = (l: Lecture) => {
  const { present, absent } = serverCounts(l);
  return present + absent > 0 ? `${((present / (present + absent)) * 100).toFixed(1)}%` : '—';
};

function LectureStudents({ lecture, onClose }: { lecture: Lecture; onClose: () => void }) {
  const [show, setShow] = useState<'all' | 'present' | 'absent'>('all');
  const q = useQuery({
    queryKey: ['staff', 'attendance', 'lecture', lecture.id],
    queryFn: async () => {
      const [roster, sheet] = await fetchLectureStudents(urls.roster(lectureRow(lecture)), urls.sheet(lecture.id));
      const marks = sheetMarks(sheet);
      return rosterStudents(roster).map((s) => ({ ...s, mark: marks.get(s.student_id) ?? null }));
    },
  });
  const rows = (q.data ?? []).filter((r) => show === 'all' || (r.mark !== null && r.mark.is_present === (show === 'present')));
  return (
    <Dialog opened onClose={onClose} size="xl" title={`${lecture.title} · ${lectureDay(lecture.start)}`} actions={<Button onClick={onClose}>Close</Button>}>
      <SegmentedControl aria-label="Show" value={show} onChange={(v) => setShow(v as typeof show)} data={[{ value: 'all', label: 'All' }, { value: 'present', label: 'Present' }, { value: 'absent', label: 'Absent' }]} />
      {q.isLoading ? <LoadingState /> : q.isError ? <ErrorState message={errorText(q.error)} onRetry={() => q.refetch()} /> : (
        <Table striped aria-label="Students">
          <Table.Thead>
            <Table.Tr>{['Roll No', 'Enrollment', 'Student Name', 'Status', 'Reason'].map((h) => <Table.Th key={h}>{h}</Table.Th>)}</Table.Tr>
          </Table.Thead>
          <Table.Tbody>
            {rows.map((r) => (
              <Table.Tr key={r.student_id}>
                <Table.Td>{r.roll_no || '—'}</Table.Td>
                <Table.Td>{r.enrollment_no || '—'}</Table.Td>
                <Table.Td>{r.student_name}</Table.Td>
                <Table.Td>{r.mark ? <StatusBadge tone={r.mark.is_present ? 'success' : 'danger'}>{r.mark.is_present ? 'Present' : 'Absent'}</StatusBadge> : '—'}</Table.Td>
                <Table.Td>{r.mark && !r.mark.is_present ? r.mark.reason || '—' : '—'}</Table.Td>
              </Table.Tr>
            ))}
          </Table.Tbody>
        </Table>
      )}
    </Dialog>
  );
}

type SummaryRow = { key: string; serial: number; roll: string; enrollment: string; name: string; percent: number; month: string };
const str = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const sorts = [
  { value: 'roll', label: 'Roll No' },
  { value: 'name', label: 'Student Name' },
  { value: 'percent-desc', label: 'Attendance (high to low)' },
  { value: 'percent-asc', label: 'Attendance (low to high)' },
];
const compare: Record<string, (a: SummaryRow, b: SummaryRow) => number> = {
  roll: (a, b) => a.roll.localeCompare(b.roll, undefined, { numeric: true }),
  name: (a, b) => a.name.localeCompare(b.name),
  'percent-desc': (a, b) => b.percent - a.percent,
  'percent-asc': (a, b) => a.percent - b.percent,
};
const readSort = () => {
  try {
    const v = localStorage.getItem(sortKey);
    return v && compare[v] ? v : 'roll';
  } catch {
    return 'roll';
  }
};

function StudentSummary({ filters }: { filters: RecordFilters }) {
  const { showToast } = useToast();
  const [sort, setSort] = useState(readSort);
  const [saving, setSaving] = useState(false);
  const q = useQuery({ queryKey: ['staff', 'attendance', 'summary', filters.semester, filters.division, filters.batch], queryFn: () => fetchStudentSummary(filters), enabled: Boolean(filters.semester) });
  const rows = useMemo(() => {
    const list: SummaryRow[] = (q.data ?? []).map((r, i) => ({
      key: str(r.student_id ?? r.id ?? i), serial: 0, roll: str(r.roll_no), enrollment: str(r.enrollment_no), name: str(r.student_name ?? r.name ?? [r.first_name, r.last_name].filter(Boolean).join(' ')),
      percent: Number(r.attendance_percentage ?? r.percentage ?? 0) || 0, month: str(r.month),
    }));
    return list.sort(compare[sort]).map((r, i) => ({ ...r, serial: i + 1 }));
  }, [q.data, sort]);
  const chooseSort = (v: string | null) => {
    if (!v) return;
    setSort(v);
    try {
      localStorage.setItem(sortKey, v);
    } catch {
      // the order is then kept for this visit only
    }
  };
  const exportSheet = async () => {
    setSaving(true);
    try {
      await saveWorkbook(reportFileName, (wb) => {
        const ws = wb.addWorksheet('Attendance');
        ws.addRow(['Serial No', 'Roll No', 'Enrollment No', 'Attendance Percentage', 'Month']);
        for (const r of rows) ws.addRow([r.serial, r.roll, r.enrollment, `${r.percent.toFixed(1)}%`, r.month]);
      }, showToast);
    } catch {
      // the file export has already shown why the file was not saved
    } finally {
      setSaving(false);
    }
  };
  const columns: DataColumn<SummaryRow>[] = [
    { key: 'serial', header: 'Serial No' },
    { key: 'roll', header: 'Roll No' },
    { key: 'enrollment', header: 'Enrollment No' },
    { key: 'name', header: 'Student Name' },
    { key: 'percent', header: 'Attendance Percentage', render: (r) => `${r.percent.toFixed(1)}%` },
    { key: 'month', header: 'Month' },
  ];
  return (
    <SectionCard
      title="Student summary"
      actions={
        <Group gap="xs">
          <SelectField aria-label="Sort by" data={sorts} value={sort} onChange={chooseSort} w={220} size="xs" />
          <Button size="xs" onClick={exportSheet} loading={saving} disabled={!rows.length}>Export To Excel</Button>
        </Group>
      }
    >
      {!filters.semester ? <Text size="sm" c="dimmed">Choose a semester to see its students.</Text> : (
        <DataTable label="Student summary" columns={columns} rows={rows} rowKey={(r) => r.key} loading={q.isLoading} error={q.isError ? errorText(q.error) : undefined} onRetry={() => q.refetch()} emptyTitle="No students" pageSize={20} />
      )}
    </SectionCard>
  );
}

export default function AttendanceRecordsPage() {
  usePageTitle('Attendance Records');
  const user = useStaffUser();
  const allInstitutes = seesAllInstitutes(user.role_id);
  const own = user.school_id != null ? String(user.school_id) : null;
  const [picked, setPicked] = useState<ScopeValue>({});
  const scope = allInstitutes ? picked : { ...picked, school: own };
  const [faculty, setFaculty] = useState<string | null>(null);
  const [date, setDate] = useState('');
  const [status, setStatus] = useState<string | null>(null);
  const [open, setOpen] = useState<Lecture | null>(null);
  const [marking, setMarking] = useState<Lecture | null>(null);
  const userId = Number(user.user_id ?? 0);
  const now = Date.now();
  const filters: RecordFilters = { ...scope, faculty, date: date || null, status };
  const teachers = useQuery({ queryKey: ['staff', 'teachers', 'all'], queryFn: fetchTeacherOptions, staleTime: 300_000 });
  const list = useInfiniteQuery({
    queryKey: ['staff', 'attendance', 'lectures', filters],
    queryFn: ({ pageParam = 1 }) => fetchLecturePage(Number(pageParam), filters),
    getNextPageParam: (last, all) => (last.length < lecturePageSize ? undefined : all.length + 1),
  });
  const lectures = useMemo(() => (list.data?.pages ?? []).flat().map(normaliseLecture).filter((l): l is Lecture => l !== null), [list.data]);
  const end = useRef<HTMLDivElement>(null);
  const { hasNextPage, isFetchingNextPage, fetchNextPage } = list;
  useEffect(() => {
    const el = end.current;
    if (!el || typeof IntersectionObserver === 'undefined') return undefined;
    const seen = new IntersectionObserver((e) => {
      if (e.some((x) => x.isIntersecting) && hasNextPage && !isFetchingNextPage) void fetchNextPage();
    });
    seen.observe(el);
    return () => seen.disconnect();
  }, [hasNextPage, isFetchingNextPage, fetchNextPage, lectures.length]);

  return (
    <section className="attendance-records-page">
      <PageHeader title="Attendance Records" />
      <Stack gap="md">
        <SectionCard>
          <Group gap="sm" align="flex-end" wrap="wrap">
            <ScopeSelect level="school" scope={scope} onChange={setPicked} shown={allInstitutes} />
            <ScopeSelect level="course" scope={scope} onChange={setPicked} />
            <ScopeSelect level="semester" scope={scope} onChange={setPicked} />
            <ScopeSelect level="division" scope={scope} onChange={setPicked} />
            <ScopeSelect level="batch" scope={scope} onChange={setPicked} />
            <SelectField label="Faculty" placeholder="Select faculty" data={teachers.data ?? []} value={faculty} onChange={setFaculty} searchable clearable allowDeselect w={200} />
            <TextField label="Lecture Date" type="date" value={date} onChange={(e) => setDate(e.currentTarget.value)} w={170} />
            <SelectField label="Status" placeholder="Any" data={['Conducted', 'Scheduled']} value={status} onChange={setStatus} clearable allowDeselect w={160} />
          </Group>
        </SectionCard>
        <SectionCard title="Lectures">
          {list.isLoading ? <LoadingState /> : list.isError ? <ErrorState message={errorText(list.error)} onRetry={() => list.refetch()} /> : (
            <Stack gap="xs">
              <Table striped aria-label="Lectures">
                <Table.Thead>
                  <Table.Tr>{['S.No', 'Subject', 'Lecture Time', '% Attendance', 'Action'].map((h) => <Table.Th key={h}>{h}</Table.Th>)}</Table.Tr>
                </Table.Thead>
                <Table.Tbody>
                  {lectures.map((l, i) => (
                    <Table.Tr key={l.id}>
                      <Table.Td>{i + 1}</Table.Td>
                      <Table.Td>{l.title}</Table.Td>
                      <Table.Td>{`${lectureDay(l.start)}, ${timeRange(l)}`}</Table.Td>
                      <Table.Td>{percentOf(l)}</Table.Td>
                      <Table.Td>
                        {(() => {
                          const action = recordAction(l, user, now);
                          return (
                            <Button size="xs" variant="light" aria-label={`${action} ${l.title}`} onClick={() => (action === 'View' ? setOpen(l) : setMarking(l))}>
                              {action}
                            </Button>
                          );
                        })()}
                      </Table.Td>
                    </Table.Tr>
                  ))}
                </Table.Tbody>
              </Table>
              <div ref={end} />
              {isFetchingNextPage ? <LoadingState /> : null}
              {!hasNextPage ? <Text size="sm" c="dimmed" ta="center">{lectures.length ? "You've reached the end of the list" : 'No lectures found'}</Text> : null}
            </Stack>
          )}
        </SectionCard>
        <StudentSummary filters={filters} />
      </Stack>
      {open ? <LectureStudents lecture={open} onClose={() => setOpen(null)} /> : null}
      {marking ? (
        <Dialog opened size="xl" title={`Mark attendance · ${marking.title}`} onClose={() => { setMarking(null); void list.refetch(); }}>
          <MarkingPanel key={marking.id} lecture={marking} userId={userId} onClose={() => { setMarking(null); void list.refetch(); }} />
        </Dialog>
      ) : null}
    </section>
  );
}
