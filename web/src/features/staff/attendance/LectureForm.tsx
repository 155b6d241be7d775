// Creating or editing one lecture of the staff timetable.
import { useState } from 'react';
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { Button, Group, SimpleGrid, Stack } from '@mantine/core';
import { CheckboxField, Dialog, SelectField, TextareaField, TextField } from '@/ui';
import { useToast } from '@/components/Toast';
import { frequencies, checkLecture, lectureBody, picksInstitute, picksInstructor, type Frequency, type LectureFormValues, type Named } from '@/features/lectures/timetable';
import type { Lecture } from '@/features/lectures/calendar';
import type { ScopeLevel, ScopeOption, ScopeValue } from '@/features/staff/kit/scopes';
import { ScopeSelect } from '../ScopePickers';
import { fetchSubjectOptions, fetchTeacherOptions } from './api';

const pad = (n: number) => String(n).padStart(2, '0');
/** A date as the local "YYYY-MM-DDTHH:mm" of a date-time field. */
const localInput = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
const fromIso = (v: string) => {
  const d = new Date(v);
  return Number.isNaN(d.getTime()) ? '' : localInput(d);
};
/** "YYYY-MM-DD" of a date field, as that local day. */
const dayOf = (v: string): Date | null => {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(v);
  return m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : null;
};
const expirationDay = (v: unknown) => {
  const s = String(v ?? '');
  return /^\d{8}$/.test(s) && s !== '00000000' ? `${s.slice(0, 4)}-${s.slice(4, 6)}-${s.slice(6)}` : '';
};
const idText = (v: unknown) => (v === undefined || v === null || v === '' || v === 0 ? null : String(v));
const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';

/** The label the kit's picker shows for the chosen value (its list is in the query cache). */
function scopeName(qc: QueryClient, level: ScopeLevel, scope: ScopeValue): string {
  const parent: Record<ScopeLevel, unknown> = {
    school: 'all', course: scope.school, semester: scope.course, division: [scope.school, scope.course, scope.semester], batch: scope.division,
  };
  const list = qc.getQueryData<ScopeOption[]>(['staff', 'scope', level, parent[level]]) ?? [];
  return list.find((o) => o.value === scope[level])?.label ?? '';
}

export interface LectureFormUser {
  role_id?: unknown;
  user_id?: unknown;
  user_name?: unknown;
  school_id?: unknown;
}

export function LectureForm({ user, lecture, onSubmit, onClose, onDelete }: {
  user: LectureFormUser;
  lecture: Lecture | null;
  onSubmit: (body: ReturnType<typeof lectureBody>) => Promise<boolean>;
  onClose: () => void;
  onDelete?: () => void;
}) {
  const { showToast } = useToast();
  const qc = useQueryClient();
  const ownSchool = idText(user.school_id);
  const [scope, setScope] = useState<ScopeValue>(() => ({
    school: idText(lecture?.school_id) ?? ownSchool, course: idText(lecture?.class_id), semester: idText(lecture?.subject_id),
    division: idText(lecture?.division_id), batch: idText(lecture?.branch_id),
  }));
  const [subject, setSubject] = useState<string | null>(idText(lecture?.course_id));
  const [instructor, setInstructor] = useState<string | null>(picksInstructor(user.role_id) ? idText(lecture?.instructor_id) : idText(user.user_id));
  const [substitute, setSubstitute] = useState<string | null>(idText(lecture?.sub_instructor_id));
  const [start, setStart] = useState(lecture ? fromIso(lecture.start) : '');
  const [end, setEnd] = useState(lecture ? fromIso(lecture.end) : '');
  const [description, setDescription] = useState(lecture?.description ?? '');
  const [cloning, setCloning] = useState(truthy(lecture?.clone_lecture));
  const [frequency, setFrequency] = useState<Frequency>((frequencies.find((f) => f.value === lecture?.clone_interval)?.value ?? 'WEEKLY') as Frequency);
  const [endsOn, setEndsOn] = useState(expirationDay(lecture?.clone_expiration));
  const [forever, setForever] = useState(Boolean(lecture) && truthy(lecture?.clone_lecture) && Number(lecture?.clone_expiration) === 0);
  const [busy, setBusy] = useState(false);

  const subjects = useQuery({ queryKey: ['staff', 'subjects', scope.semester], queryFn: () => fetchSubjectOptions(scope.semester!), enabled: Boolean(scope.semester), staleTime: 300_000 });
  const teachers = useQuery({ queryKey: ['staff', 'teachers', 'all'], queryFn: fetchTeacherOptions, staleTime: 300_000 });
  const teacherName = (id: string | null) => teachers.data?.find((t) => t.value === id)?.label ?? '';
  // an edited lecture keeps its own names where the picker's list is not loaded
  const ownNames: Partial<Record<ScopeLevel, [unknown, string | null | undefined]>> = lecture
    ? { course: [lecture.class_id, lecture.category_name], semester: [lecture.subject_id, lecture.subject_name], division: [lecture.division_id, lecture.division_name], batch: [lecture.branch_id, lecture.branch_name] }
    : {};
  const named = (level: ScopeLevel): Named => {
    const id = scope[level] ?? null;
    const own = ownNames[level];
    return { id, name: scopeName(qc, level, scope) || (own && String(own[0]) === id ? own[1] ?? '' : '') };
  };

  const submit = async () => {
    const values: LectureFormValues = {
      school: named('school'), course: named('course'), semester: named('semester'), division: named('division'), batch: named('batch'),
      subject: { id: subject, name: subjects.data?.find((s) => s.value === subject)?.label ?? lecture?.title ?? '' },
      instructor: { id: instructor, name: picksInstructor(user.role_id) ? teacherName(instructor) : String(user.user_name ?? '') },
      substitute: { id: substitute, name: teacherName(substitute) },
      start: start ? new Date(start) : null,
      end: end ? new Date(end) : null,
      description, cloning, frequency, endsOn: dayOf(endsOn), forever,
    };
    const problem = checkLecture(values);
    if (problem) {
      showToast('error', problem);
      return;
    }
    setBusy(true);
    try {
      if (await onSubmit(lectureBody(values))) onClose();
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      opened
      onClose={onClose}
      size="lg"
      title={lecture ? 'Edit Lecture' : 'Create Lecture'}
      actions={
        <>
          {onDelete ? <Button color="red" variant="light" onClick={onDelete} me="auto">Delete</Button> : null}
          <Button variant="default" onClick={onClose}>Cancel</Button>
          <Button onClick={submit} loading={busy}>{lecture ? 'Update Lecture' : 'Create Lecture'}</Button>
        </>
      }
    >
      <Stack gap="sm">
        <Group gap="sm" align="flex-end" wrap="wrap">
          <ScopeSelect level="school" scope={scope} onChange={setScope} shown={picksInstitute(user.role_id)} />
          <ScopeSelect level="course" scope={scope} onChange={setScope} />
          <ScopeSelect level="semester" scope={scope} onChange={(s) => { setScope(s); setSubject(null); }} />
          <ScopeSelect level="division" scope={scope} onChange={setScope} />
          <ScopeSelect level="batch" scope={scope} onChange={setScope} />
        </Group>
        <SimpleGrid cols={{ base: 1, sm: 2 }}>
          <SelectField label="Subject" placeholder="Select subject" data={subjects.data ?? []} value={subject} onChange={setSubject} disabled={!scope.semester} searchable />
          {picksInstructor(user.role_id) ? <SelectField label="Instructor" placeholder="Select instructor" data={teachers.data ?? []} value={instructor} onChange={setInstructor} searchable /> : null}
          <SelectField label="Substitute Instructor" placeholder="Select substitute" data={teachers.data ?? []} value={substitute} onChange={setSubstitute} searchable clearable allowDeselect />
          <TextField label="Start" type="datetime-local" value={start} onChange={(e) => setStart(e.currentTarget.value)} />
          <TextField label="End" type="datetime-local" value={end} onChange={(e) => setEnd(e.currentTarget.value)} />
        </SimpleGrid>
        <TextareaField label="Description" value={description} onChange={(e) => setDescription(e.currentTarget.value)} />
        <CheckboxField label="Cloning Lecture" description="Automatically create upcoming lectures" checked={cloning} onChange={(e) => setCloning(e.currentTarget.checked)} />
        {cloning ? (
          <Group gap="sm" align="flex-end">
            <SelectField label="Frequency" data={frequencies.map((f) => ({ value: f.value, label: f.label }))} value={frequency} onChange={(v) => v && setFrequency(v as Frequency)} w={200} />
            <TextField label="Ends On" type="date" value={endsOn} onChange={(e) => setEndsOn(e.currentTarget.value)} disabled={forever} />
            <CheckboxField label="Forever" checked={forever} onChange={(e) => setForever(e.currentTarget.checked)} />
          </Group>
        ) : null}
      </Stack>
    </Dialog>
  );
}
