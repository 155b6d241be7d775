// Marking one lecture. Marks always go to the pending store first and are uploaded from there, so a
// save that could not reach the server is never lost and never reported as saved.
import { useEffect, useMemo, useState } from 'react';
import { Button, Group, SegmentedControl, Stack, Table, Text } from '@mantine/core';
import { ErrorState, LoadingState, SectionCard, TextField } from '@/ui';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { connectivity } from '@/lib/cache/connectivity';
import { attendanceCopies, NoDuzivevCopyError } from '@/lib/results/attendanceCopies';
import { duzivevAttendanceStorage, type MarkInput } from '@/lib/results/attendanceStorage';
import { attendanceSync } from '@/lib/results/attendanceSync';
import { changedStudents, lectureRow, rosterStudents, sheetMarks, type Marking, type RosterStudent, type SheetMark } from '@/features/lectures/board';
import type { Lecture } from '@/features/lectures/calendar';
import { timeRange } from '@/features/lectures';
import { counted } from '@/lib/counted';
import { WorkingCopy } from '@/lib/workingCopy';

export const noRosterText = 'Student list not downloaded — this lecture needs a connection';
export const savedOfflineText = (n: number) => `Saved offline — ${counted(n, 'mark')} will sync when back online`;
export const rejectedText = 'Saved locally — the server rejected some marks, will retry';

interface Loaded {
  students: RosterStudent[];
  sheet: Map<number, SheetMark>;
  start: Map<number, Marking>;
}

async function loadLecture(lecture: Lecture, userId: number): Promise<Loaded> {
  const row = lectureRow(lecture);
  // a saved copy is refreshed when opened online; an unsaved lecture keeps nothing
  const saved = await attendanceCopies.hasRoster(row);
  const students = rosterStudents(await attendanceCopies.fetchOrOffline(attendanceCopies.urls.roster(row), saved));
  let sheet = new Map<number, SheetMark>();
  try {
    sheet = sheetMarks(await attendanceCopies.fetchOrOffline(attendanceCopies.urls.sheet(lecture.id), saved));
  } catch {
    // without the server's marks every student starts unmarked
  }
  const start = new Map<number, Marking>();
  for (const s of students) {
    const m = sheet.get(s.student_id);
    start.set(s.student_id, m ? { present: m.is_present, reason: m.reason } : { present: null, reason: '' });
  }
  // marks not uploaded yet are newer than the server's
  for (const m of await duzivevAttendanceStorage.getMarksForLecture(userId, lecture.id)) {
    if (start.has(m.student_id)) start.set(m.student_id, { present: m.is_present, reason: m.reason ?? '' });
  }
  return { students, sheet, start };
}

const num = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0);
const str = (v: unknown) => (v === undefined || v === null ? '' : String(v));

export function MarkingPanel({ lecture, userId, onClose }: { lecture: Lecture; userId: number; onClose: () => void }) {
  const { showToast } = useToast();
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [marks, setMarks] = useState<Map<number, Marking>>(new Map());
  const [saving, setSaving] = useState(false);
  const [attempt, setAttempt] = useState(0);
  // marks chosen but not saved yet stay through a reload, for this user and lecture
  const draft = useMemo(() => new WorkingCopy<Record<string, Marking>>({ identity: { kind: 'attendance-marks', id: `${userId}:${lecture.id}` } }), [userId, lecture.id]);
  useEffect(() => () => draft.dispose(), [draft]);

  useEffect(() => {
    let live = true;
    setLoaded(null);
    setError(null);
    loadLecture(lecture, userId).then(
      (l) => {
        if (!live) return;
        setLoaded(l);
        const kept = draft.open({ value: {}, version: null });
        const next = new Map(l.start);
        if (kept.state !== 'none') for (const [id, m] of Object.entries(kept.draft.value)) if (next.has(Number(id))) next.set(Number(id), m);
        setMarks(next);
      },
      (e) => live && setError(e instanceof NoDuzivevCopyError ? noRosterText : errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [lecture, userId, attempt, draft]);

  const changed = useMemo(() => (loaded ? changedStudents(loaded.start, marks) : []), [loaded, marks]);
  useEffect(() => {
    if (!loaded) return;
    if (changed.length) draft.edit(Object.fromEntries(changed.map((id) => [String(id), marks.get(id)!])));
    else draft.discard();
  }, [changed, draft, loaded, marks]);
  const setMark = (id: number, m: Partial<Marking>) => setMarks((all) => new Map(all).set(id, { ...(all.get(id) ?? { present: null, reason: '' }), ...m }));
  const setAll = (present: boolean) => setMarks((all) => new Map([...all].map(([id, m]) => [id, { ...m, present }])));

  const save = async () => {
    if (!loaded) return;
    if (!changed.length) {
      showToast('info', 'No changes to save');
      return;
    }
    const now = Date.now();
    const names = new Map(loaded.students.map((s) => [s.student_id, s.student_name]));
    const input: MarkInput[] = changed.map((id) => {
      const m = marks.get(id)!;
      return {
        lecture_id: lecture.id, student_id: id, student_name: names.get(id) ?? '', is_present: m.present === true,
        reason: m.present ? null : m.reason.trim() || null, server_attendance_id: loaded.sheet.get(id)?.attendence_id,
        category_id: num(lecture.class_id), category_name: str(lecture.category_name), sub_category_id: num(lecture.subject_id),
        sub_category_name: str(lecture.subject_name), division_id: str(lecture.division_id), division_name: str(lecture.division_name), updated_at: now,
      };
    });
    setSaving(true);
    try {
      try {
        await duzivevAttendanceStorage.upsertMarks(userId, input);
      } catch {
        showToast('error', 'Could not save attendance');
        return;
      }
      setLoaded({ ...loaded, start: new Map(marks) });
      if (!connectivity.isOnline()) {
        showToast('success', savedOfflineText(input.length));
        return;
      }
      await attendanceSync.syncPending(userId, { silent: true });
      const left = await duzivevAttendanceStorage.getMarksForLecture(userId, lecture.id);
      if (!left.length) showToast('success', 'Attendance saved');
      else if (left.some((m) => m.retry_count > 0)) showToast('warning', rejectedText);
      else showToast('success', savedOfflineText(left.length));
    } finally {
      setSaving(false);
    }
  };

  let body;
  if (error) body = error === noRosterText ? <Text c="orange">{noRosterText}</Text> : <ErrorState message={error} onRetry={() => setAttempt((n) => n + 1)} />;
  else if (!loaded) body = <LoadingState />;
  else
    body = (
      <Stack gap="sm">
        <Group gap="xs">
          <Button size="xs" variant="light" color="green" onClick={() => setAll(true)}>All present</Button>
          <Button size="xs" variant="light" color="red" onClick={() => setAll(false)}>All absent</Button>
        </Group>
        <Table striped>
          <Table.Thead>
            <Table.Tr>
              <Table.Th>Student</Table.Th>
              <Table.Th>Mark</Table.Th>
              <Table.Th>Reason</Table.Th>
            </Table.Tr>
          </Table.Thead>
          <Table.Tbody>
            {loaded.students.map((s) => {
              const m = marks.get(s.student_id) ?? { present: null, reason: '' };
              return (
                <Table.Tr key={s.student_id}>
                  <Table.Td>{s.student_name || s.enrollment_no || s.student_id}</Table.Td>
                  <Table.Td>
                    <SegmentedControl
                      size="xs"
                      aria-label={`Mark for ${s.student_name}`}
                      value={m.present === null ? '' : m.present ? 'present' : 'absent'}
                      onChange={(v) => setMark(s.student_id, { present: v === 'present' })}
                      data={[{ value: 'present', label: 'Present' }, { value: 'absent', label: 'Absent' }]}
                    />
                  </Table.Td>
                  <Table.Td>
                    {m.present === false ? (
                      <TextField size="xs" aria-label={`Reason for ${s.student_name}`} placeholder="Optional reason" value={m.reason} onChange={(e) => setMark(s.student_id, { reason: e.currentTarget.value })} />
                    ) : null}
                  </Table.Td>
                </Table.Tr>
              );
            })}
          </Table.Tbody>
        </Table>
        <Group justify="space-between">
          <Text size="sm" c="dimmed">{`${counted(changed.length, 'change')} to save`}</Text>
          <Button onClick={save} loading={saving}>Save attendance</Button>
        </Group>
      </Stack>
    );

  return (
    <div role="region" aria-label={`Marking ${lecture.title}`}>
    <SectionCard title={`${lecture.title} · ${timeRange(lecture)}`} actions={<Button size="xs" variant="default" onClick={onClose}>Close</Button>}>
      {body}
    </SectionCard>
    </div>
  );
}
