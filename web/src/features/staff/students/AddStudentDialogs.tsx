import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Group, Stack } from '@mantine/core';
import { PasswordField, SelectField, SwitchField, TextField, TextareaField } from '@/ui';
import { useAppSelector } from '@/store/hooks';
import { fetchDivisions, type ScopeValue } from '@/features/staff/kit/scopes';
import { onlineOnly } from '@/features/staff/kit/writes';
import { ScopeSelect } from '../ScopePickers';
import { seesAllInstitutes } from '../PagedTable';
import { FormDialog, useDialogSave } from '../FormDialog';
import { BatchChoices, CheckboxChoices, useSemesterOptions } from './Choices';
import { createStudent, createdId, setStudentDivisions } from './api';

export const divisionFailedText = 'User created but failed to update its division';
export const genders = ['Male', 'Female', 'Rather not say'];

function DivisionPicks({ scope, semester, divisions, batches, onDivisions, onBatches }: {
  scope: ScopeValue; semester: string; divisions: string[]; batches: string[]; onDivisions: (v: string[]) => void; onBatches: (v: string[]) => void;
}) {
  const q = useQuery({ queryKey: ['staff', 'scope', 'division', [scope.school, scope.course, semester]], queryFn: () => fetchDivisions({ ...scope, semester }) });
  return (
    <>
      <CheckboxChoices label="Divisions" options={q.data} value={divisions} onChange={onDivisions} />
      {divisions.map((d) => (
        <BatchChoices key={d} division={d} label="Batches (optional)" value={batches} onChange={onBatches} />
      ))}
    </>
  );
}

/** "Add Student" with the institute, course, semesters and their divisions; the divisions are set after the user is made. */
export function AddStudentDialog({ opened, onClose, onAdded }: { opened: boolean; onClose: () => void; onAdded: () => void }) {
  const { busy, run, showToast } = useDialogSave();
  const user = useAppSelector((s) => s.userData);
  const pickSchool = seesAllInstitutes(user.role_id);
  const [names, setNames] = useState({ first: '', last: '', email: '' });
  const [scope, setScope] = useState<ScopeValue>({});
  const [semesters, setSemesters] = useState<string[]>([]);
  const [divisions, setDivisions] = useState<Record<string, string[]>>({});
  const [batches, setBatches] = useState<Record<string, string[]>>({});
  const [demo, setDemo] = useState(false);
  const school = pickSchool ? scope.school ?? null : user.school_id != null ? String(user.school_id) : null;
  const fullScope = { ...scope, school };
  const semesterList = useSemesterOptions(scope.course, opened);
  const close = () => {
    setNames({ first: '', last: '', email: '' });
    setScope({});
    setSemesters([]);
    setDivisions({});
    setBatches({});
    setDemo(false);
    onClose();
  };
  const submit = async () => {
    if (!names.first.trim() || !names.last.trim() || !names.email.trim() || !school || !scope.course) return showToast('error', 'Please fill all the fields');
    const chosen = semesters.flatMap((s) => divisions[s] ?? []);
    if (semesters.length === 0 || chosen.length === 0) return showToast('error', 'Please select at least one division and subject');
    await run(async () => {
      // the divisions need the new id, so a new student is never queued offline
      const made = await onlineOnly(
        () => createStudent({ first_name: names.first.trim(), last_name: names.last.trim(), email: names.email.trim(), school_id: school, category_id: scope.course!, sub_category_ids: semesters, is_demo: demo }),
        showToast,
      );
      if (!made) return;
      const id = createdId(made.data);
      try {
        if (!id) throw new Error('no id');
        await setStudentDivisions(id, chosen, semesters.flatMap((s) => batches[s] ?? []));
        showToast('success', 'Student added successfully');
      } catch {
        showToast('warning', divisionFailedText);
      }
      close();
      onAdded();
    });
  };
  return (
    <FormDialog opened={opened} onClose={close} title="Add Student" size="lg" submitLabel="Add Student" onSubmit={() => void submit()} busy={busy}>
      <Stack gap="sm">
        <Group grow align="flex-start">
          <TextField label="First Name" required value={names.first} onChange={(e) => setNames({ ...names, first: e.currentTarget.value })} />
          <TextField label="Last Name" required value={names.last} onChange={(e) => setNames({ ...names, last: e.currentTarget.value })} />
        </Group>
        <TextField label="Email" required value={names.email} onChange={(e) => setNames({ ...names, email: e.currentTarget.value })} />
        <Group gap="sm" align="flex-end">
          <ScopeSelect level="school" scope={fullScope} onChange={(v) => {
            setScope(v);
            setSemesters([]);
          }} shown={pickSchool} />
          <ScopeSelect level="course" scope={fullScope} onChange={(v) => {
            setScope(v);
            setSemesters([]);
          }} />
        </Group>
        {scope.course ? <CheckboxChoices label="Semesters" options={semesterList.data} value={semesters} onChange={setSemesters} /> : null}
        {semesters.map((sem) => (
          <DivisionPicks
            key={sem}
            scope={fullScope}
            semester={sem}
            divisions={divisions[sem] ?? []}
            batches={batches[sem] ?? []}
            onDivisions={(v) => setDivisions((all) => ({ ...all, [sem]: v }))}
            onBatches={(v) => setBatches((all) => ({ ...all, [sem]: v }))}
          />
        ))}
        <SwitchField label="Demo student" checked={demo} onChange={(e) => setDemo(e.currentTarget.checked)} />
      </Stack>
    </FormDialog>
  );
}

export interface NewStudentRef {
  id: string;
  name: string;
}

/** "Add Student" with guardian details and a password; the new student then goes to the course assignment. */
export function AddStudentDetailsDialog({ opened, onClose, onAdded }: { opened: boolean; onClose: () => void; onAdded: (s: NewStudentRef | null) => void }) {
  const { busy, run, showToast } = useDialogSave();
  const school = useAppSelector((s) => s.userData.school_id);
  const empty = { name: '', gender: null as string | null, address: '', guardian: '', guardianNumber: '', user: '', password: '' };
  const [v, setV] = useState(empty);
  const close = () => {
    setV(empty);
    onClose();
  };
  const submit = async () => {
    if (!v.name.trim() || !v.user.trim() || !v.password || !v.gender) return showToast('error', 'Please fill all the fields');
    if (v.password.length < 6) return showToast('error', 'Password must be at least 6 characters long');
    await run(async () => {
      const other_details = JSON.stringify({ address: v.address, guardian_name: v.guardian, guardian_number: v.guardianNumber, gender: v.gender });
      // not queued offline: the queue would keep the password, and the assignment needs the new id
      const made = await onlineOnly(() => createStudent({ first_name: v.name.trim(), password: v.password, email: v.user.trim(), school_id: school, other_details }), showToast);
      if (!made) return;
      showToast('success', 'Student added successfully');
      const id = createdId(made.data);
      setV(empty);
      onAdded(id ? { id, name: v.name.trim() } : null);
    });
  };
  const field = (key: keyof typeof empty) => ({ value: (v[key] as string) ?? '', onChange: (e: React.ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => setV({ ...v, [key]: e.currentTarget.value }) });
  return (
    <FormDialog opened={opened} onClose={close} title="Add Student" submitLabel="Add Student" onSubmit={() => void submit()} busy={busy}>
      <Stack gap="sm">
        <TextField label="Full Name" required {...field('name')} />
        <SelectField label="Gender" required data={genders} value={v.gender} onChange={(g) => setV({ ...v, gender: g })} />
        <TextareaField label="Address" {...field('address')} />
        <Group grow align="flex-start">
          <TextField label="Guardian's Name" {...field('guardian')} />
          <TextField label="Guardian's Number" {...field('guardianNumber')} />
        </Group>
        <TextField label="User Name" required autoComplete="off" {...field('user')} />
        <PasswordField label="Password" required autoComplete="new-password" {...field('password')} />
      </Stack>
    </FormDialog>
  );
}
