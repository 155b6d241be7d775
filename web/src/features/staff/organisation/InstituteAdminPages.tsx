import { useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useForm } from 'react-hook-form';
import { useQuery } from '@tanstack/react-query';
import { Button, Group, Stack } from '@mantine/core';
import { Dialog, FormSelectField, PageHeader, SectionCard, usePageTitle, type DataColumn } from '@/ui';
import { IconPlus } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { can } from '@/lib/staff/permissions';
import { mayOpen } from '@/lib/staff/access';
import { useServerList } from '@/lib/staff/serverList';
import { PagedTable } from '../PagedTable';
import { DeleteAction } from '../rowActions';
import { useIdParam } from '../employees/useIdParam';
import {
  addInstituteAdmin, deleteUser, fetchInstituteAdmin, fetchInstituteAdmins, fullName, isActive, setInstituteAdminActive, text, updateUser,
  type PersonFields, type Row,
} from './api';
import { blank, EditBody, PersonFieldsForm, reportWrite, StatusCell, useInstituteOptions, useStaffUser } from './common';

interface AdminForm extends PersonFields {
  school_id: string | null;
}
const emptyAdmin: AdminForm = { first_name: '', last_name: '', email: '', password: '', school_id: null };
const clean = (v: AdminForm) => ({ first_name: v.first_name.trim(), last_name: v.last_name.trim(), email: v.email.trim(), password: v.password, school_id: v.school_id ?? '' });

function AddInstituteAdminDialog({ opened, onClose, onAdded }: { opened: boolean; onClose: () => void; onAdded: () => void }) {
  const { showToast } = useToast();
  const schools = useInstituteOptions(opened);
  const form = useForm<AdminForm>({ defaultValues: emptyAdmin });
  const close = () => (form.reset(emptyAdmin), onClose());
  const submit = form.handleSubmit(async (v) => {
    if ([v.first_name, v.last_name, v.email, v.password, v.school_id].some(blank)) return showToast('error', 'Please fill all the fields');
    const out = await reportWrite(showToast, () => addInstituteAdmin(clean(v)), 'Institute admin added successfully');
    if (out !== 'failed') (close(), onAdded());
  });
  return (
    <Dialog
      opened={opened}
      onClose={close}
      title="Add Institute Admin"
      actions={
        <>
          <Button variant="default" onClick={close}>
            Cancel
          </Button>
          <Button onClick={() => void submit()} loading={form.formState.isSubmitting}>
            Add Institute Admin
          </Button>
        </>
      }
    >
      <form onSubmit={(e) => (e.preventDefault(), void submit())}>
        <Stack gap="sm">
          <PersonFieldsForm form={form} />
          <FormSelectField control={form.control} name="school_id" label="School" required searchable data={schools.data ?? []} placeholder={schools.isError ? 'Could not load institutes' : 'Select institute'} />
        </Stack>
        <button type="submit" hidden />
      </form>
    </Dialog>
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
    {
      key: 'action',
      header: 'Action',
      render: (r) => (
        <Group gap="xs" wrap="nowrap">
          {mayOpen(user, '/panel/edit-institute-admin') ? (
            <Button component={Link} href={`/panel/edit-institute-admin?id=${encodeURIComponent(String(r.id))}`} size="xs" variant="light">
              Edit
            </Button>
          ) : null}
          {can(user, 'institute Admin', 'delete') ? (
            <DeleteAction thing="institute admin" successText="Institute admin deleted succesfully!!" onDelete={() => deleteUser(r.id)} onDone={list.reload} />
          ) : null}
        </Group>
      ),
    },
  ];
  return (
    <>
      <PageHeader
        title="Institute Admins"
        actions={
          can(user, 'institute Admin', 'add') ? (
            <Button leftSection={<IconPlus size={16} />} onClick={() => setAdding(true)}>
              Add Institute Admin
            </Button>
          ) : null
        }
      />
      <SectionCard>
        <PagedTable list={list} columns={columns} rowKey={(r) => r.id} label="Institute admins" emptyTitle="No institute admins yet" />
      </SectionCard>
      <AddInstituteAdminDialog opened={adding} onClose={() => setAdding(false)} onAdded={list.reload} />
    </>
  );
}

export function EditInstituteAdminPage() {
  usePageTitle('Edit institute admin');
  const router = useRouter();
  const { showToast } = useToast();
  const { ready, id } = useIdParam();
  const schools = useInstituteOptions();
  const record = useQuery({ queryKey: ['staff', 'institute-admin', id], queryFn: () => fetchInstituteAdmin(id), enabled: ready && id !== '', retry: false, refetchOnWindowFocus: false });
  const form = useForm<AdminForm>({ defaultValues: emptyAdmin });
  const { reset } = form;
  useEffect(() => {
    const r = record.data;
    if (r) reset({ first_name: text(r.first_name), last_name: text(r.last_name), email: text(r.email), password: '', school_id: r.school_id != null ? text(r.school_id) : null });
  }, [record.data, reset]);
  const submit = form.handleSubmit(async (v) => {
    if ([v.first_name, v.last_name, v.email, v.school_id].some(blank)) return showToast('error', 'Please fill all the fields');
    const out = await reportWrite(showToast, () => updateUser(id, clean(v)), 'Institute admin updated successfully');
    if (out === 'sent') await router.push('/panel/institute-admin');
  });
  return (
    <>
      <PageHeader title="Edit Institute Admin" />
      <SectionCard>
        <EditBody ready={ready} id={id} query={record} back="/panel/institute-admin" backLabel="Back to institute admins">
          {() => (
            <form onSubmit={(e) => (e.preventDefault(), void submit())}>
              <Stack gap="sm" maw={560}>
                <PersonFieldsForm form={form} editing />
                <FormSelectField control={form.control} name="school_id" label="School" required searchable data={schools.data ?? []} placeholder="Select institute" />
                <Group justify="flex-end">
                  <Button variant="default" component={Link} href="/panel/institute-admin">
                    Cancel
                  </Button>
                  <Button type="submit" loading={form.formState.isSubmitting}>
                    Update Institute Admin
                  </Button>
                </Group>
              </Stack>
            </form>
          )}
        </EditBody>
      </SectionCard>
    </>
  );
}
