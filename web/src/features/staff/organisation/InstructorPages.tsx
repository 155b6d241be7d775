import { useState } from 'react';
import type { UseFormReturn } from 'react-hook-form';
import { Group, Stack } from '@mantine/core';
import { FormCheckboxField, FormSelectField, StatusBadge, usePageTitle, type DataColumn } from '@/ui';

import { useToast } from '@/components/Toast';
import { can } from '@/features/staff/kit/permissions';
import { mayOpen } from '@/features/staff/kit/access';
import { useServerList } from '@/features/staff/kit/serverList';
import { DeleteAction } from '../rowActions';
import { EntityFormPage, onlyChanged, useAddForm, useEntityForm } from '../EntityFormPage';
import { FormDialog } from '../FormDialog';
import { addInstructor, deleteUser, fetchInstructors, fetchUser, fullName, isActive, setUserActive, text, updateUser, type InstructorFields, type Row } from './api';
import { actionColumn, EntityListPage, InstituteTypeToggle, PersonFieldsForm, reportWrite, StatusCell, useInstituteOptions, useStaffUser } from './common';

const emptyInstructor: InstructorFields = { first_name: '', last_name: '', email: '', password: '', school_id: null, is_demo: false };
const clean = (v: InstructorFields): InstructorFields => ({ ...v, first_name: v.first_name.trim(), last_name: v.last_name.trim(), email: v.email.trim() });

function InstructorFieldsForm({ form, editing, schools }: { form: UseFormReturn<InstructorFields>; editing?: boolean; schools: { value: string; label: string }[] }) {
  return (
    <Stack gap="sm">
      <PersonFieldsForm form={form} editing={editing} emailLabel="User Name" required />
      <FormSelectField control={form.control} name="school_id" label="School" required searchable data={schools} placeholder="Select institute" rules={{ required: 'School is required' }} />
      <FormCheckboxField control={form.control} name="is_demo" label="Is Demo Instructor?" />
    </Stack>
  );
}

function AddInstructorDialog({ opened, onClose, onAdded }: { opened: boolean; onClose: () => void; onAdded: () => void }) {
  const { showToast } = useToast();
  const schools = useInstituteOptions(opened);
  const { form, close, finish } = useAddForm(emptyInstructor, onClose, onAdded);
  const submit = form.handleSubmit(async (v) => {
    finish(await reportWrite(showToast, () => addInstructor(clean(v)), 'Instructor Created Successfully'));
  });
  return (
    <FormDialog opened={opened} onClose={close} title="Add Instructor" submitLabel="Add Instructor" onSubmit={() => void submit()} busy={form.formState.isSubmitting} dirty={form.formState.isDirty} enterSubmits>
      <InstructorFieldsForm form={form} schools={schools.data ?? []} />
    </FormDialog>
  );
}

const instructorKinds = [{ value: 'all', label: 'All' }, { value: 'institute', label: 'Institutes' }, { value: 'college', label: 'Colleges' }];

export function InstructorsPage() {
  usePageTitle('Instructors');
  const user = useStaffUser();
  const [type, setType] = useState('all');
  const [adding, setAdding] = useState(false);
  const list = useServerList<Row>({ key: ['staff', 'instructors', type], fetch: (q) => fetchInstructors(q, type === 'all' ? null : type) });
  const columns: DataColumn<Row>[] = [
    { key: 'name', header: 'Name', render: (r) => (Number(r.is_demo) === 1 ? <Group gap="xs">{fullName(r)}<StatusBadge tone="info">Demo</StatusBadge></Group> : fullName(r)) },
    { key: 'email', header: 'User Name', render: (r) => text(r.email) },
    { key: 'school', header: 'Institute', render: (r) => text(r.school_name) },
    {
      key: 'status',
      header: 'Status',
      render: (r) => <StatusCell allowed={can(user, 'instructors', 'active')} active={isActive(r)} label={`Status of ${fullName(r)}`} onChange={(next) => setUserActive(r.id, next)} />,
    },
    ...actionColumn({
      editPath: '/panel/edit-instructor',
      mayEdit: mayOpen(user, '/panel/edit-instructor'),
      mayDelete: can(user, 'instructors', 'delete'),
      remove: (r) => <DeleteAction thing="instructor" successText="Instructor deleted succesfully!" onDelete={() => deleteUser(r.id)} onDone={list.reload} />,
    }),
  ];
  return (
    <EntityListPage
      title="Instructors"
      addLabel="Add Instructor"
      onAdd={can(user, 'instructors', 'add') ? () => setAdding(true) : undefined}
      table={{ list, columns, label: 'Instructors', emptyTitle: 'No instructors yet', schoolFilter: true, toolbar: <InstituteTypeToggle value={type} onChange={setType} list={list} data={instructorKinds} /> }}
    >
      <AddInstructorDialog opened={adding} onClose={() => setAdding(false)} onAdded={list.reload} />
    </EntityListPage>
  );
}

const instructorForm = (r: Row): InstructorFields => ({
  first_name: text(r.first_name), last_name: text(r.last_name), email: text(r.email), password: '', school_id: r.school_id != null ? text(r.school_id) : null, is_demo: Number(r.is_demo) === 1,
});

export function EditInstructorPage() {
  const { showToast } = useToast();
  const schools = useInstituteOptions();
  const entity = useEntityForm({ key: 'user', fetch: fetchUser, empty: emptyInstructor, toForm: instructorForm });
  const save = (v: InstructorFields, changed: string[]) =>
    reportWrite(showToast, () => updateUser(entity.id, onlyChanged({ ...clean(v), is_demo: v.is_demo ? 1 : 0 }, changed)), 'Instructor updated successfully');
  return (
    <EntityFormPage
      pageTitle="Edit instructor"
      title="Edit Instructor"
      entity={entity}
      back="/panel/instructors"
      backLabel="Back to instructors"
      submitLabel="Update Instructor"
      save={save}
      thing="instructor"
    >
      <InstructorFieldsForm form={entity.form} editing schools={schools.data ?? []} />
    </EntityFormPage>
  );
}
