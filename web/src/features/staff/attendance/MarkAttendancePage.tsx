// The older marking page: one lecture of a division on a chosen day. Instructors mark; everyone
// else only views. A mark already on the server is changed at once.
import { useEffect, useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Button, Group, SegmentedControl, Stack, Table, Text } from '@mantine/core';
import { Dialog, ErrorState, LoadingState, PageHeader, SectionCard, SelectField, StatusBadge, TextField, usePageTitle } from '@/ui';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { attendanceUrls } from '@/lib/results/attendanceUrls';
import { dayText, type Lecture } from '@/features/lectures/calendar';
import { lectureRow, rosterStudents, sheetMarks, type SheetMark } from '@/features/lectures/board';
import { savePdf } from '@/features/staff/kit/exports';
import type { ScopeValue } from '@/features/staff/kit/scopes';
import { lectureDay, timeRange, useLectures } from '@/features/lectures';
import { seesAllInstitutes } from '../PagedTable';
import { ScopeSelect } from '../ScopePickers';
import { reportWrite, useStaffUser } from '../organisation/common';
import { changeMark, fetchLectureStudents, insertMarks } from './api';

const urls = attendanceUrls();
const str = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const num = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0);
type Draft = { present: boolean; reason: string };

export default function MarkAttendancePage() {
  usePageTitle('Mark Attendance');
  const user = useStaffUser();
  const { showToast } = useToast();
  const marks = Number(user.role_id) === 2;
  const allInstitutes = seesAllInstitutes(user.role_id);
  const own = user.school_id != null ? String(user.school_id) : null;
  const [picked, setPicked] = useState<ScopeValue>({});
  const scope = allInstitutes ? picked : { ...picked, school: own };
  const [day, setDay] = useState(() => dayText(new Date()));
  const [lectureId, setLectureId] = useState<string | null>(null);
  const [drafts, setDrafts] = useState<Map<number, Draft>>(new Map());
  const [asking, setAsking] = useState<{ id: number; name: string; reason: string } | null>(null);
  const [busy, setBusy] = useState(false);

  const lectureScope = useMemo(() => (scope.batch ? { branch_id: scope.batch } : scope.division ? { division_id: scope.division } : null), [scope.batch, scope.division]);
  const calendar = useLectures(lectureScope);
  const { onRange } = calendar;
  useEffect(() => {
    const [y, m, d] = day.split('-').map(Number);
    if (y && m && d) onRange(new Date(y, m - 1, d), new Date(y, m - 1, d + 1));
  }, [day, onRange]);
  const dayLectures = calendar.lectures.filter((l) => dayText(new Date(l.start)) === day);
  const lecture = dayLectures.find((l) => l.id === lectureId) ?? null;

  const students = useQuery({
    queryKey: ['staff', 'mark-attendance', lecture?.id, scope.school],
    enabled: Boolean(lecture),
    queryFn: async () => {
      const [roster, sheet] = await fetchLectureStudents(`${urls.roster(lectureRow(lecture!))}&school_id=${encodeURIComponent(str(scope.school))}`, urls.sheet(lecture!.id));
      return { list: rosterStudents(roster), saved: sheetMarks(sheet) };
    },
  });
  useEffect(() => setDrafts(new Map()), [lecture?.id]);
  const saved = students.data?.saved ?? new Map<number, SheetMark>();
  const list = students.data?.list ?? [];
  const markOf = (id: number): Draft | null => drafts.get(id) ?? (saved.has(id) ? { present: saved.get(id)!.is_present, reason: saved.get(id)!.reason } : null);

  const patchSaved = async (id: number, d: Draft, successText: string) => {
    const row = saved.get(id)!;
    const out = await reportWrite(showToast, () => changeMark(row.attendence_id, d.present, d.reason), successText, 'Could not mark attendance');
    if (out !== 'failed') await students.refetch();
  };
  const setMark = async (id: number, d: Draft) => {
    if (!marks) return;
    if (saved.has(id)) await patchSaved(id, d, `Student marked ${d.present ? 'present' : 'absent'} successfully`);
    else setDrafts((all) => new Map(all).set(id, d));
  };
  const choose = (id: number, name: string, present: boolean) => {
    if (present) void setMark(id, { present: true, reason: '' });
    else setAsking({ id, name, reason: '' });
  };
  const markAll = async (present: boolean) => {
    if (!marks) return;
    setDrafts(new Map(list.filter((s) => !saved.has(s.student_id)).map((s) => [s.student_id, { present, reason: '' }])));
    const change = list.filter((s) => saved.has(s.student_id) && saved.get(s.student_id)!.is_present !== present);
    if (!change.length) return;
    setBusy(true);
    try {
      const results = await Promise.allSettled(change.map((s) => changeMark(saved.get(s.student_id)!.attendence_id, present, '')));
      showToast(results.every((r) => r.status === 'fulfilled') ? 'success' : 'error', results.every((r) => r.status === 'fulfilled') ? 'Attendance updated successfully' : 'Could not mark attendance');
      await students.refetch();
    } finally {
      setBusy(false);
    }
  };
  const save = async () => {
    if (!lecture || !marks) return;
    const items = [...drafts].map(([id, d]) => ({
      student_id: id, student_name: list.find((s) => s.student_id === id)?.student_name ?? '', lecture_id: lecture.id,
      category_id: num(lecture.class_id), category_name: str(lecture.category_name), sub_category_id: num(lecture.subject_id), sub_category_name: str(lecture.subject_name),
      division_id: str(lecture.division_id), division_name: str(lecture.division_name), is_present: d.present,
      reason: d.present || !d.reason.trim() ? null : { String: d.reason.trim(), Valid: true },
    }));
    if (!items.length) {
      showToast('info', 'No changes to save');
      return;
    }
    setBusy(true);
    try {
      const out = await reportWrite(showToast, () => insertMarks(items), 'Attendance marked successfully', 'Could not mark attendance');
      if (out === 'sent') {
        setDrafts(new Map());
        await students.refetch();
      }
    } finally {
      setBusy(false);
    }
  };
  const exportPdf = async () => {
    if (!lecture) return;
    try {
      await savePdf('Attendance_Report.pdf', (doc, table) => {
        doc.setFontSize(16);
        doc.text('Attendance Report', 40, 48);
        doc.setFontSize(10);
        const lines = [
          `Institute: ${str(user.school_name) || str(scope.school)}`, `Course: ${str(lecture.category_name)}`, `Semester: ${str(lecture.subject_name)}`,
          `Division: ${str(lecture.division_name)}`, `Lecture: ${lecture.title}`, `Date: ${lectureDay(lecture.start)} ${timeRange(lecture)}`,
        ];
        lines.forEach((t, i) => doc.text(t, 40, 70 + i * 14));
        table({
          startY: 70 + lines.length * 14 + 8,
          head: [['Name', 'User ID', 'Status', 'Reason for Absence']],
          body: list.map((s) => {
            const m = saved.get(s.student_id);
            return [s.student_name, String(s.student_id), m ? (m.is_present ? 'Present' : 'Absent') : 'Not marked', m && !m.is_present ? m.reason : ''];
          }),
        });
      }, showToast);
    } catch {
      // the file export has already said why the file was not saved
    }
  };

  return (
    <section className="mark-attendance-page">
      <PageHeader title="Mark Attendance" actions={<Button variant="default" disabled={!lecture || !list.length} onClick={exportPdf}>Export PDF</Button>} />
      <Stack gap="md">
        <SectionCard>
          <Group gap="sm" align="flex-end" wrap="wrap">
            <ScopeSelect level="school" scope={scope} onChange={setPicked} shown={allInstitutes} />
            <ScopeSelect level="course" scope={scope} onChange={setPicked} />
            <ScopeSelect level="semester" scope={scope} onChange={setPicked} />
            <ScopeSelect level="division" scope={scope} onChange={setPicked} />
            <ScopeSelect level="batch" scope={scope} onChange={setPicked} />
            <TextField label="Lecture Date" type="date" value={day} onChange={(e) => setDay(e.currentTarget.value)} w={170} />
            <SelectField
              label="Lecture"
              placeholder={lectureScope ? (dayLectures.length ? 'Select lecture' : 'No lectures on this day') : 'Select a division first'}
              data={dayLectures.map((l: Lecture) => ({ value: l.id, label: `${l.title} · ${timeRange(l)}` }))}
              value={lectureId}
              onChange={setLectureId}
              disabled={!dayLectures.length}
              w={260}
            />
          </Group>
        </SectionCard>
        {lecture ? (
          <SectionCard
            title={lecture.title}
            actions={marks ? (
              <Group gap="xs">
                <Button size="xs" variant="light" color="green" disabled={busy} onClick={() => markAll(true)}>Mark All Present</Button>
                <Button size="xs" variant="light" color="red" disabled={busy} onClick={() => markAll(false)}>Mark All Absent</Button>
              </Group>
            ) : null}
          >
            {students.isLoading ? <LoadingState /> : students.isError ? <ErrorState message={errorText(students.error)} onRetry={() => students.refetch()} /> : (
              <Stack gap="sm">
                {!marks ? <Text size="sm" c="dimmed">Only instructors mark attendance; you can view it here.</Text> : null}
                <Table striped aria-label="Students">
                  <Table.Thead>
                    <Table.Tr>{['Name', 'User ID', 'Status', 'Reason for Absence'].map((h) => <Table.Th key={h}>{h}</Table.Th>)}</Table.Tr>
                  </Table.Thead>
                  <Table.Tbody>
                    {list.map((s) => {
                      const m = markOf(s.student_id);
                      return (
                        <Table.Tr key={s.student_id}>
                          <Table.Td>{s.student_name}</Table.Td>
                          <Table.Td>{s.student_id}</Table.Td>
                          <Table.Td>
                            {marks ? (
                              <SegmentedControl size="xs" aria-label={`Mark for ${s.student_name}`} value={m ? (m.present ? 'present' : 'absent') : ''} onChange={(v) => choose(s.student_id, s.student_name, v === 'present')} data={[{ value: 'present', label: 'Present' }, { value: 'absent', label: 'Absent' }]} />
                            ) : m ? <StatusBadge tone={m.present ? 'success' : 'danger'}>{m.present ? 'Present' : 'Absent'}</StatusBadge> : '—'}
                          </Table.Td>
                          <Table.Td>{m && !m.present ? m.reason || '—' : '—'}</Table.Td>
                        </Table.Tr>
                      );
                    })}
                  </Table.Tbody>
                </Table>
                {marks ? <Group justify="flex-end"><Button onClick={save} loading={busy}>Save Attendance</Button></Group> : null}
              </Stack>
            )}
          </SectionCard>
        ) : null}
      </Stack>
      {asking ? (
        <Dialog
          opened
          onClose={() => setAsking(null)}
          title="Reason For Absence"
          actions={
            <>
              <Button variant="default" onClick={() => setAsking(null)}>Cancel</Button>
              <Button onClick={() => { const a = asking; setAsking(null); void setMark(a.id, { present: false, reason: a.reason }); }}>Mark Absent</Button>
            </>
          }
        >
          <TextField label={`Reason for ${asking.name} (optional)`} value={asking.reason} onChange={(e) => setAsking({ ...asking, reason: e.currentTarget.value })} data-autofocus />
        </Dialog>
      ) : null}
    </section>
  );
}
