import { useState } from 'react';
import { useRouter } from 'next/router';
import { Button, SimpleGrid, Stack } from '@mantine/core';
import { CheckboxField, Dialog, SwitchField, TextField, TextareaField } from '@/ui';
import { useToast } from '@/components/Toast';
import { useAppSelector } from '@/store/hooks';
import type { ScopeValue } from '@/features/staff/kit/scopes';
import { onlineOnly, rowActionError } from '@/features/staff/kit/writes';
import {
  autoPickQuestions, checkNewTest, createTest, emptyNewTest, newTestBody, newTestLabels, questionListPath, type NewTestForm,
} from '@/features/staff/online-tests';
import { ScopeSelect } from '../ScopePickers';
import { seesAllInstitutes } from '../PagedTable';

export const autoPickFailedText = 'The test was created, but its questions could not be picked. Add them by hand here.';

type Faults = ReturnType<typeof checkNewTest>;

/** "Schedule Test": the test is made, then the server picks its questions unless they are written by hand. */
export function ScheduleTestDialog({ opened, onClose, onCreated }: { opened: boolean; onClose: () => void; onCreated: () => void }) {
  const router = useRouter();
  const { showToast } = useToast();
  const user = useAppSelector((s) => s.userData);
  const pickSchool = seesAllInstitutes(user.role_id);
  const ownSchool = user.school_id != null ? String(user.school_id) : '';
  const [picked, setForm] = useState<NewTestForm>(emptyNewTest);
  // others schedule for their own institute, known once the signed-in user is loaded
  const form = pickSchool ? picked : { ...picked, school: ownSchool };
  const [faults, setFaults] = useState<Faults>({});
  const [busy, setBusy] = useState(false);
  const set = <K extends keyof NewTestForm>(k: K, v: NewTestForm[K]) => {
    setForm((f) => ({ ...f, [k]: v }));
    setFaults((e) => ({ ...e, [k]: undefined }));
  };
  const scope: ScopeValue = { school: form.school || null, course: form.course || null, semester: form.semester || null, division: form.division || null };
  const changeScope = (next: ScopeValue) => {
    setForm((f) => ({ ...f, school: next.school ?? '', course: next.course ?? '', semester: next.semester ?? '', division: next.division ?? '' }));
    setFaults((e) => ({ ...e, school: undefined, course: undefined, semester: undefined, division: undefined }));
  };
  const close = () => {
    setForm(emptyNewTest);
    setFaults({});
    onClose();
  };

  const submit = async () => {
    const found = checkNewTest(form);
    setFaults(found);
    if (Object.values(found).some(Boolean)) {
      // without the picker, the own institute is the one missing
      if (!pickSchool && found.school) showToast('error', found.school);
      return;
    }
    setBusy(true);
    try {
      // the question pick needs the new id, so a new test is never queued offline
      await onlineOnly(async () => {
        const id = await createTest(newTestBody(form, user.user_id, new Date()));
        if (!id) throw new Error('no test id');
        onCreated();
        const query = { category_id: form.course, sub_category_id: form.semester, no_of_questions: form.questions, test_id: id };
        if (!form.manualQuestions) {
          try {
            await autoPickQuestions(query, form.duration);
            showToast('success', 'Questions added successfully');
          } catch {
            showToast('error', autoPickFailedText);
          }
        }
        close();
        await router.push(questionListPath(query));
      }, showToast);
    } catch (e) {
      showToast('error', rowActionError(e));
    } finally {
      setBusy(false);
    }
  };

  const text = (k: 'title' | 'questions' | 'duration' | 'passPercentage' | 'attempts' | 'startDate' | 'startTime' | 'endDate' | 'endTime', type = 'text') => (
    <TextField label={newTestLabels[k]} type={type} required value={form[k]} error={faults[k]} onChange={(e) => set(k, e.currentTarget.value)} />
  );

  return (
    <Dialog
      opened={opened}
      onClose={close}
      title="Schedule Test"
      size="lg"
      actions={
        <>
          <Button variant="default" onClick={close} disabled={busy}>
            Cancel
          </Button>
          <Button onClick={() => void submit()} loading={busy}>
            Schedule Test
          </Button>
        </>
      }
    >
      <Stack gap="sm">
        {text('title')}
        <TextareaField label="Description" value={form.description} onChange={(e) => set('description', e.currentTarget.value)} autosize minRows={2} />
        <SimpleGrid cols={{ base: 1, sm: 2 }}>
          {pickSchool ? <ScopeSelect level="school" scope={scope} onChange={changeScope} error={faults.school} required /> : null}
          <ScopeSelect level="course" scope={scope} onChange={changeScope} error={faults.course} required />
          <ScopeSelect level="semester" scope={scope} onChange={changeScope} error={faults.semester} required />
          <ScopeSelect level="division" scope={scope} onChange={changeScope} error={faults.division} required />
          {text('questions', 'number')}
          {text('duration', 'number')}
          {text('passPercentage', 'number')}
          {text('attempts', 'number')}
          {text('startDate', 'date')}
          {text('startTime', 'time')}
          {text('endDate', 'date')}
          {text('endTime', 'time')}
        </SimpleGrid>
        <SwitchField label="Negative marking" checked={form.negativeMarking} onChange={(e) => set('negativeMarking', e.currentTarget.checked)} />
        <CheckboxField label="Add questions by hand" checked={form.manualQuestions} onChange={(e) => set('manualQuestions', e.currentTarget.checked)} />
      </Stack>
    </Dialog>
  );
}
