import { useState } from 'react';
import { Stack } from '@mantine/core';
import { FormSelectField, usePageTitle, type DataColumn } from '@/ui';

import { useToast } from '@/components/Toast';
import { can } from '@/features/staff/kit/permissions';
import { mayOpen } from '@/features/staff/kit/access';
import { useServerList } from '@/features/staff/kit/serverList';
import { DeleteAction } from '../rowActions';
import { EntityFormPage, onlyChanged, useAddForm, useEntityForm, type SaveOutcome } from '../EntityFormPage';
import { FormDialog } from '../FormDialog';
import {
  addInstituteAdmin, deleteUser, fetchInstituteAdmin, fetchInstituteAdmins, fullName, isActive, setInstituteAdminActive, text, updateUser,
  type PersonFields, type Row,
} from './api';
import { actionColumn, blank, EntityListPage, PersonFieldsForm, reportWrite, StatusCell, useInstituteOptions, useStaffUser } from './common';

interface AdminForm extends PersonFields {
  school_id: string | null;
}
const emptyAdmin: AdminForm = { first_name: '', last_name: '', email: '', password: '', school_id: null };
const clean = (v: AdminForm) => ({ first_name: v.first_name.trim(), last_name: v.last_name.trim(), email: v.email.trim(), password: v.password, school_id: v.school_id ?? '' });

function AddInstituteAdminDialog({ opened, onClose, onAdded }: { opened: boolean; onClose: () => void; onAdded: () => void }) {
  const { showToast } = useToast();
  const schools = useInstituteOptions(opened);
  const { form, close, finish } = useAddForm(emptyAdmin, onClose, onAdded);
  const submit = form.handleSubmit(async (v) => {
    if ([v.first_name, v.last_name, v.email, v.password, v.school_id].some(blank)) return showToast('error', 'Please fill all the fields');
    finish(await reportWrite(showToast, () => addInstituteAdmin(clean(v)), 'Institute admin added successfully'));
  });
  return (
    <FormDialog opened={opened} onClose={close} title="Add Institute Admin" submitLabel="Add Institute Admin" onSubmit={() => void submit()} busy={form.formState.isSubmitting} dirty={form.formState.isDirty} enterSubmits>
      <Stack gap="sm">
        <PersonFieldsForm form={form} />
        <FormSelectField control={form.control} name="school_id" label="School" required searchable data={schools.data ?? []} placeholder={schools.isError ? 'Could not load institutes' : 'Select institute'} />
      </Stack>
    </FormDialog>
  );
}

export function InstituteAdminsPage() {
  usePageTitle('Institute admins');
  const user = useStaffUser();
  const [adding, setAdding] = useState(false);
  const list = useServerList<Row>({ key: ['staff', 'institute-admins'], fetch: fetchInstituteAdmins });
  const columns: DataColumn<Row>[] = [
    { key: 'name', header: 'Name', render: fullName },
    { key: 'email', header: 'Email', render: (r) => text(r.email) },
    { key: 'school', header: 'Institute', render: (r) => text(r.school_name ?? r.school) },
    {
      key: 'status',
      header: 'Status',
      render: (r) => <StatusCell allowed={can(user, 'institute Admin', 'active')} active={isActive(r)} label={`Status of ${fullName(r)}`} onChange={(next) => setInstituteAdminActive(r.id, next)} />,
    },
    ...actionColumn({
      editPath: '/panel/edit-institute-admin',
      mayEdit: mayOpen(user, '/panel/edit-institute-admin'),
      mayDelete: can(user, 'institute Admin', 'delete'),
      remove: (r) => <DeleteAction thing="institute admin" successText="Institute admin deleted succesfully!!" onDelete={() => deleteUser(r.id)} onDone={list.reload} />,
    }),
  ];
  return (
    <EntityListPage
      title="Institute Admins"
      addLabel="Add Institute Admin"
      onAdd={can(user, 'institute Admin', 'add') ? () => setAdding(true) : undefined}
      table={{ list, columns, label: 'Institute admins', emptyTitle: 'No institute admins yet' }}
    >
      <AddInstituteAdminDialog opened={adding} onClose={() => setAdding(false)} onAdded={list.reload} />
    </EntityListPage>
  );
}

const adminForm = (r: Row): AdminForm => ({ first_name: text(r.first_name), last_name: text(r.last_name), email: text(r.email), password: '', school_id: r.school_id != null ? text(r.school_id) : null });

export function EditInstituteAdminPage() {
  const { showToast } = useToast();
  const schools = useInstituteOptions();
  const entity = useEntityForm({ key: 'institute-admin', fetch: fetchInstituteAdmin, empty: emptyAdmin, toForm: adminForm });
  const save = async (v: AdminForm, changed: string[]): Promise<SaveOutcome> => {
    if ([v.first_name, v.last_name, v.email, v.school_id].some(blank)) {
      showToast('error', 'Please fill all the fields');
      return 'failed';
    }
    return reportWrite(showToast, () => updateUser(entity.id, onlyChanged(clean(v), changed)), 'Institute admin updated successfully');
  };
  return (
    <EntityFormPage
      pageTitle="Edit institute admin"
      title="Edit Institute Admin"
      entity={entity}
      back="/panel/institute-admin"
      backLabel="Back to institute admins"
      submitLabel="Update Institute Admin"
      save={save}
      thing="institute admin"
    >
      <PersonFieldsForm form={entity.form} editing />
      <FormSelectField control={entity.form.control} name="school_id" label="School" required searchable data={schools.data ?? []} placeholder="Select institute" />
    </EntityFormPage>
  );
}
