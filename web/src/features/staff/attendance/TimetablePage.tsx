// The staff timetable: lectures of the chosen scope in the week and day views, created, edited and
// deleted here, one lecture or the rest of its series.
import { useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Alert, Button, Group, Radio, SegmentedControl, Stack, Text } from '@mantine/core';
import { ConfirmDialog, Dialog, PageHeader, SectionCard, SelectField, usePageTitle } from '@/ui';
import { IconPlus, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { can, type PermissionUser } from '@/features/staff/kit/permissions';
import type { ScopeValue } from '@/features/staff/kit/scopes';
import type { Lecture, LectureScope } from '@/features/lectures/calendar';
import { inSeries, lectureBody, mayChange, picksInstitute, picksInstructor, seriesQuery, texts, type SeriesChoice } from '@/features/lectures/timetable';
import { LectureCalendar, LectureDetails, useLectures } from '@/features/lectures';
import { ScopeSelect } from '../ScopePickers';
import { reportWrite, useStaffUser } from '../organisation/common';
import { createLecture, deleteLecture, fetchTeacherOptions, updateLecture } from './api';
import { LectureForm } from './LectureForm';

type Pending = { kind: 'update'; lecture: Lecture; body: ReturnType<typeof lectureBody>; done: (ok: boolean) => void } | { kind: 'delete'; lecture: Lecture };

function SeriesChoiceDialog({ action, onChoose, onCancel }: { action: 'update' | 'delete'; onChoose: (c: SeriesChoice) => void; onCancel: () => void }) {
  const [choice, setChoice] = useState<SeriesChoice>('one');
  return (
    <Dialog
      opened
      onClose={onCancel}
      title={action === 'update' ? 'Edit recurring lecture' : 'Delete recurring lecture'}
      actions={
        <>
          <Button variant="default" onClick={onCancel}>Cancel</Button>
          <Button color={action === 'delete' ? 'red' : undefined} onClick={() => onChoose(choice)}>{action === 'update' ? 'Update' : 'Delete'}</Button>
        </>
      }
    >
      <Radio.Group value={choice} onChange={(v) => setChoice(v as SeriesChoice)} aria-label="Which lectures">
        <Stack gap="sm">
          <Radio value="one" label="Only this lecture" description="Change only this one. Other lectures stay the same." />
          <Radio value="future" label="This lecture and all future lectures" description="(from today) This will update this lecture and all lectures from today onward. Past lectures will not be affected." />
        </Stack>
      </Radio.Group>
    </Dialog>
  );
}

export default function StaffTimetablePage() {
  usePageTitle('Timetable');
  const user = useStaffUser();
  const { showToast } = useToast();
  const role = Number(user.role_id);
  const own = user.school_id != null ? String(user.school_id) : null;
  const [picked, setPicked] = useState<ScopeValue>({});
  const filter = picksInstitute(role) ? picked : { ...picked, school: own };
  const [instructor, setInstructor] = useState<string | null>(null);
  const [mine, setMine] = useState(role === 2);
  const [form, setForm] = useState<{ lecture: Lecture | null } | null>(null);
  const [viewing, setViewing] = useState<Lecture | null>(null);
  const [pending, setPending] = useState<Pending | null>(null);
  const teachers = useQuery({ queryKey: ['staff', 'teachers', 'all'], queryFn: fetchTeacherOptions, enabled: picksInstructor(role), staleTime: 300_000 });

  const scope = useMemo<LectureScope | null>(() => {
    if (filter.batch) return { branch_id: filter.batch };
    if (filter.division) return { division_id: filter.division };
    if (filter.semester) return { sub_cat_id: filter.semester };
    const who = mine || !instructor ? user.user_id : instructor;
    return who !== undefined && who !== null ? { instructor_id: who } : null;
  }, [filter.batch, filter.division, filter.semester, mine, instructor, user.user_id]);
  const calendar = useLectures(scope);
  const isMine = (l: Lecture) => [l.instructor_id, l.sub_instructor_id].some((id) => id !== undefined && id !== null && String(id) === String(user.user_id));
  const shown = mine ? calendar.lectures.filter(isMine) : calendar.lectures;
  const mayAdd = role === 2 || can(user as PermissionUser, 'timetable', 'add');

  const open = (l: Lecture) => {
    if (!mayChange(user, l, 'edit')) {
      if (role === 2) showToast('error', texts.notYours);
      setViewing(l);
      return;
    }
    setForm({ lecture: l });
  };

  const send = async (kind: 'update' | 'delete', l: Lecture, choice: SeriesChoice, body?: ReturnType<typeof lectureBody>) => {
    const q = seriesQuery(kind === 'update' ? 'PATCH' : 'DELETE', l, choice);
    const out = kind === 'update'
      ? await reportWrite(showToast, () => updateLecture(q, body!), 'Lecture updated successfully', 'Could not update lecture')
      : await reportWrite(showToast, () => deleteLecture(q), 'Lecture deleted successfully', 'Could not delete lecture');
    if (out !== 'failed') calendar.reload();
    return out !== 'failed';
  };

  const submit = async (body: ReturnType<typeof lectureBody>) => {
    const l = form?.lecture;
    if (!l) {
      const out = await reportWrite(showToast, () => createLecture(body), 'Lecture created successfully', 'Could not create lecture');
      if (out !== 'failed') calendar.reload();
      return out !== 'failed';
    }
    if (!inSeries(l)) return send('update', l, 'one', body);
    return new Promise<boolean>((done) => setPending({ kind: 'update', lecture: l, body, done }));
  };

  const askDelete = () => {
    const l = form?.lecture;
    if (!l) return;
    setForm(null);
    setPending({ kind: 'delete', lecture: l });
  };

  return (
    <section className="staff-timetable-page">
      <PageHeader
        title="Timetable"
        actions={mayAdd ? <Button leftSection={<IconPlus size={iconSize.inline} />} onClick={() => setForm({ lecture: null })}>Create Lecture</Button> : null}
      />
      <Stack gap="md">
        <Group gap="sm" align="flex-end" wrap="wrap">
          <ScopeSelect level="school" scope={filter} onChange={setPicked} shown={picksInstitute(role)} />
          <ScopeSelect level="course" scope={filter} onChange={setPicked} />
          <ScopeSelect level="semester" scope={filter} onChange={setPicked} />
          <ScopeSelect level="division" scope={filter} onChange={setPicked} />
          <ScopeSelect level="batch" scope={filter} onChange={setPicked} />
          {picksInstructor(role) && !mine ? (
            <SelectField label="Instructor" placeholder="Select instructor" data={teachers.data ?? []} value={instructor} onChange={setInstructor} searchable clearable allowDeselect w={200} />
          ) : null}
        </Group>
        <Group gap="sm">
          <SegmentedControl
            aria-label="Whose lectures"
            value={mine ? 'mine' : 'all'}
            onChange={(v) => setMine(v === 'mine')}
            data={[{ value: 'all', label: 'All Lectures' }, { value: 'mine', label: 'My Lectures' }]}
          />
          <Text size="sm" c="dimmed">{mine ? 'Showing only your lectures' : 'Showing all available lectures'}</Text>
        </Group>
        {calendar.error ? <Alert color="red" title={calendar.error} /> : null}
        <SectionCard>
          <LectureCalendar lectures={shown} onRange={calendar.onRange} onLecture={open} />
        </SectionCard>
      </Stack>
      {form ? (
        <LectureForm
          user={user}
          lecture={form.lecture}
          onSubmit={submit}
          onClose={() => setForm(null)}
          onDelete={form.lecture && mayChange(user, form.lecture, 'delete') ? askDelete : undefined}
        />
      ) : null}
      {viewing ? <LectureDetails lecture={viewing} onClose={() => setViewing(null)} /> : null}
      {pending && (pending.kind === 'update' || inSeries(pending.lecture)) ? (
        <SeriesChoiceDialog
          action={pending.kind}
          onCancel={() => {
            if (pending.kind === 'update') pending.done(false);
            setPending(null);
          }}
          onChoose={async (c) => {
            setPending(null);
            const ok = await send(pending.kind, pending.lecture, c, pending.kind === 'update' ? pending.body : undefined);
            if (pending.kind === 'update') pending.done(ok);
          }}
        />
      ) : null}
      <ConfirmDialog
        opened={pending?.kind === 'delete' && !inSeries(pending.lecture)}
        title="Delete Lecture"
        message="Are you sure you want to delete this lecture?"
        confirmLabel="Delete"
        danger
        onCancel={() => setPending(null)}
        onConfirm={async () => {
          const l = pending!.lecture;
          setPending(null);
          await send('delete', l, 'one');
        }}
      />
    </section>
  );
}
