import { useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useForm, type UseFormReturn } from 'react-hook-form';
import { useQuery } from '@tanstack/react-query';
import { Button, Group, SegmentedControl, Stack } from '@mantine/core';
import { Dialog, FormCheckboxField, FormSelectField, PageHeader, SectionCard, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { IconPlus } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { can } from '@/lib/staff/permissions';
import { mayOpen } from '@/lib/staff/access';
import { useServerList } from '@/lib/staff/serverList';
import { PagedTable } from '../PagedTable';
import { DeleteAction } from '../rowActions';
import { useIdParam } from '../employees/useIdParam';
import { addInstructor, deleteUser, fetchInstructors, fetchUser, fullName, isActive, setUserActive, text, updateUser, type InstructorFields, type Row } from './api';
import { EditBody, PersonFieldsForm, reportWrite, StatusCell, useInstituteOptions, useStaffUser } from './common';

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
  const form = useForm<InstructorFields>({ defaultValues: emptyInstructor });
  const close = () => (form.reset(emptyInstructor), onClose());
  const submit = form.handleSubmit(async (v) => {
    const out = await reportWrite(showToast, () => addInstructor(clean(v)), 'Instructor Created Successfully');
    if (out !== 'failed') (close(), onAdded());
  });
  return (
    <Dialog
      opened={opened}
      onClose={close}
      title="Add Instructor"
      actions={
        <>
          <Button variant="default" onClick={close}>
            Cancel
          </Button>
          <Button onClick={() => void submit()} loading={form.formState.isSubmitting}>
            Add Instructor
          </Button>
        </>
      }
    >
      <form onSubmit={(e) => (e.preventDefault(), void submit())}>
        <InstructorFieldsForm form={form} schools={schools.data ?? []} />
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}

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
    {
      key: 'action',
      header: 'Action',
      render: (r) => (
        <Group gap="xs" wrap="nowrap">
          {mayOpen(user, '/panel/edit-instructor') ? (
            <Button component={Link} href={`/panel/edit-instructor?id=${encodeURIComponent(String(r.id))}`} size="xs" variant="light">
              Edit
            </Button>
          ) : null}
          {can(user, 'instructors', 'delete') ? <DeleteAction thing="instructor" successText="Instructor deleted succesfully!" onDelete={() => deleteUser(r.id)} onDone={list.reload} /> : null}
        </Group>
      ),
    },
  ];
  return (
    <>
      <PageHeader
        title="Instructors"
        actions={
          can(user, 'instructors', 'add') ? (
            <Button leftSection={<IconPlus size={16} />} onClick={() => setAdding(true)}>
              Add Instructor
            </Button>
          ) : null
        }
      />
      <SectionCard>
        <PagedTable
          list={list}
          columns={columns}
          rowKey={(r) => r.id}
          label="Instructors"
          emptyTitle="No instructors yet"
          schoolFilter
          toolbar={
            <SegmentedControl
              aria-label="Institute type"
              value={type}
              onChange={(v) => (setType(v), list.setPage(1))}
              data={[
                { value: 'all', label: 'All' },
                { value: 'institute', label: 'Institutes' },
                { value: 'college', label: 'Colleges' },
              ]}
            />
          }
        />
      </SectionCard>
      <AddInstructorDialog opened={adding} onClose={() => setAdding(false)} onAdded={list.reload} />
    </>
  );
}

export function EditInstructorPage() {
  usePageTitle('Edit instructor');
  const router = useRouter();
  const { showToast } = useToast();
  const { ready, id } = useIdParam();
  const schools = useInstituteOptions();
  const record = useQuery({ queryKey: ['staff', 'user', id], queryFn: () => fetchUser(id), enabled: ready && id !== '', retry: false, refetchOnWindowFocus: false });
  const form = useForm<InstructorFields>({ defaultValues: emptyInstructor });
  const { reset } = form;
  useEffect(() => {
    const r = record.data;
    if (r) reset({ first_name: text(r.first_name), last_name: text(r.last_name), email: text(r.email), password: '', school_id: r.school_id != null ? text(r.school_id) : null, is_demo: Number(r.is_demo) === 1 });
  }, [record.data, reset]);
  const submit = form.handleSubmit(async (v) => {
    const out = await reportWrite(showToast, () => updateUser(id, { ...clean(v), is_demo: v.is_demo ? 1 : 0 }), 'Instructor updated successfully');
    if (out === 'sent') await router.push('/panel/instructors');
  });
  return (
    <>
      <PageHeader title="Edit Instructor" />
      <SectionCard>
        <EditBody ready={ready} id={id} query={record} back="/panel/instructors" backLabel="Back to instructors">
          {() => (
            <form onSubmit={(e) => (e.preventDefault(), void submit())}>
              <Stack gap="sm" maw={560}>
                <InstructorFieldsForm form={form} editing schools={schools.data ?? []} />
                <Group justify="flex-end">
                  <Button variant="default" component={Link} href="/panel/instructors">
                    Cancel
                  </Button>
                  <Button type="submit" loading={form.formState.isSubmitting}>
                    Update Instructor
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
