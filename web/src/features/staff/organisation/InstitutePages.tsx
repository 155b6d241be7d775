import { useEffect, useMemo, useRef, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useForm, type UseFormReturn } from 'react-hook-form';
import { useQuery } from '@tanstack/react-query';
import { Button, Group, SegmentedControl, SimpleGrid, Stack } from '@mantine/core';
import {
  Dialog, FormPasswordField, FormSelectField, FormTextareaField, FormTextField, PageHeader, SectionCard, usePageTitle, type DataColumn,
} from '@/ui';
import { IconPlus } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { can } from '@/lib/staff/permissions';
import { mayOpen } from '@/lib/staff/access';
import { httpUrl } from '@/lib/httpUrl';
import { useServerList } from '@/lib/staff/serverList';
import { PagedTable } from '../PagedTable';
import { DeleteAction } from '../rowActions';
import { useIdParam } from '../employees/useIdParam';
import {
  addInstitute, deleteInstitute, fetchCityRows, fetchInstitute, fetchInstitutes, fetchStateRows, instituteFieldNames, isActive, setInstituteActive, text,
  updateInstitute, type InstituteFields, type Row,
} from './api';
import { blank, EditBody, reportWrite, StatusCell, useStaffUser } from './common';
import { instituteChecks } from './logic';

export const requiredFieldsText = 'Please fill all the required fields';
const emptyInstitute: InstituteFields = { name: '', owner_name: '', email: '', password: '', gst_no: '', address: '', state: '', city: '', contact_no: '', base_url: '', description: '' };

/** States, and the cities of the chosen state (all of them when the list does not say its state). */
function usePlaces(state: string) {
  const states = useQuery({ queryKey: ['staff', 'states'], queryFn: fetchStateRows, staleTime: 30 * 60_000 });
  const cities = useQuery({ queryKey: ['staff', 'cities'], queryFn: fetchCityRows, staleTime: 30 * 60_000 });
  return useMemo(() => {
    const name = (r: Record<string, unknown>) => text(r.name ?? r.state_name ?? r.city_name);
    const chosen = (states.data ?? []).find((r) => name(r) === state);
    const inState = (c: Record<string, unknown>) =>
      (c.state_id === undefined && c.state_name === undefined && c.state === undefined) ||
      (chosen !== undefined && text(c.state_id) === text(chosen.id ?? chosen.state_id)) ||
      text(c.state_name ?? c.state) === state;
    const opts = (rows: Record<string, unknown>[]) => [...new Set(rows.map(name).filter(Boolean))];
    return { states: opts(states.data ?? []), cities: state ? opts((cities.data ?? []).filter(inState)) : [], failed: states.isError || cities.isError };
  }, [states.data, cities.data, states.isError, cities.isError, state]);
}

/** The eleven institute fields; on edit the password may stay blank. */
function InstituteFieldsForm({ form, editing }: { form: UseFormReturn<InstituteFields>; editing?: boolean }) {
  const state = form.watch('state');
  const places = usePlaces(state);
  // A new state clears the city; filling the form from a record does not.
  const previous = useRef(state);
  useEffect(() => {
    if (previous.current && previous.current !== state) form.setValue('city', '');
    previous.current = state;
  }, [state, form]);
  const c = form.control;
  return (
    <Stack gap="sm">
      <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
        <FormTextField control={c} name="name" label="Center Name" required rules={{ validate: instituteChecks.name }} />
        <FormTextField control={c} name="owner_name" label="Owner Name" required rules={{ validate: instituteChecks.owner_name }} />
        <FormTextField control={c} name="email" label="Email" type="email" required rules={{ validate: instituteChecks.email }} />
        <FormPasswordField
          control={c}
          name="password"
          label="Password"
          required={!editing}
          autoComplete="new-password"
          rules={{ validate: instituteChecks.password }}
          {...(editing ? { description: 'Leave blank to keep current password' } : {})}
        />
        <FormTextField control={c} name="gst_no" label="GST Number" required />
        <FormTextField control={c} name="contact_no" label="Contact Number" required inputMode="tel" rules={{ validate: instituteChecks.contact_no }} />
        <FormSelectField
          control={c}
          name="state"
          label="State"
          required
          searchable
          data={places.states}
          placeholder={places.failed ? 'Could not load states' : 'Select state'}
        />
        <FormSelectField control={c} name="city" label="City" required searchable data={places.cities} placeholder={state ? 'Select city' : 'Select a state first'} />
        <FormTextField control={c} name="base_url" label="Website" required placeholder="https://" rules={{ validate: instituteChecks.base_url }} />
      </SimpleGrid>
      <FormTextareaField control={c} name="address" label="Address" required />
      <FormTextareaField control={c} name="description" label="Website Description" required />
    </Stack>
  );
}

/** Every field filled (the password may stay blank on edit). */
const complete = (v: InstituteFields, editing: boolean) => instituteFieldNames.every((k) => (editing && k === 'password') || !blank(v[k]));
const trimmed = (v: InstituteFields): InstituteFields =>
  Object.fromEntries(instituteFieldNames.map((k) => [k, k === 'password' ? v[k] : (v[k] ?? '').trim()])) as unknown as InstituteFields;

function AddInstituteDialog({ opened, onClose, onAdded }: { opened: boolean; onClose: () => void; onAdded: () => void }) {
  const { showToast } = useToast();
  const form = useForm<InstituteFields>({ defaultValues: emptyInstitute });
  const close = () => (form.reset(emptyInstitute), onClose());
  const submit = form.handleSubmit(async (v) => {
    if (!complete(v, false)) return showToast('error', requiredFieldsText);
    const out = await reportWrite(showToast, () => addInstitute(trimmed(v)), 'Institue added successfully');
    if (out !== 'failed') (close(), onAdded());
  });
  return (
    <Dialog
      opened={opened}
      onClose={close}
      title="Add Institute"
      size="lg"
      actions={
        <>
          <Button variant="default" onClick={close}>
            Cancel
          </Button>
          <Button onClick={() => void submit()} loading={form.formState.isSubmitting}>
            Add Institute
          </Button>
        </>
      }
    >
      <form onSubmit={(e) => (e.preventDefault(), void submit())}>
        <InstituteFieldsForm form={form} />
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}

export function InstitutesPage() {
  usePageTitle('Institutes');
  const user = useStaffUser();
  const [type, setType] = useState<string>('all');
  const [adding, setAdding] = useState(false);
  const list = useServerList<Row>({ key: ['staff', 'institutes', type], fetch: (q) => fetchInstitutes(q, type === 'all' ? null : type) });
  const columns: DataColumn<Row>[] = [
    { key: 'name', header: 'Center Name', render: (r) => text(r.name ?? r.school_name) },
    { key: 'state', header: 'State', render: (r) => text(r.state) },
    { key: 'city', header: 'City', render: (r) => text(r.city) },
    {
      key: 'website',
      header: 'Website',
      render: (r) => {
        const url = httpUrl(r.base_url ?? r.website);
        return url ? (
          <a href={url} target="_blank" rel="noopener noreferrer">
            {url}
          </a>
        ) : (
          text(r.base_url ?? r.website)
        );
      },
    },
    { key: 'gst', header: 'GST No.', render: (r) => text(r.gst_no) },
    {
      key: 'action',
      header: 'Action',
      render: (r) => (
        <Group gap="xs" wrap="nowrap">
          {mayOpen(user, '/panel/edit-institute') ? (
            <Button component={Link} href={`/panel/edit-institute?id=${encodeURIComponent(String(r.id))}`} size="xs" variant="light">
              Edit
            </Button>
          ) : null}
          {can(user, 'institutes', 'delete') ? (
            <DeleteAction thing="institute" successText="Institute deleted succesfully!!" onDelete={() => deleteInstitute(r.id)} onDone={list.reload} />
          ) : null}
        </Group>
      ),
    },
    {
      key: 'status',
      header: 'Status',
      render: (r) => (
        <StatusCell allowed={can(user, 'institutes', 'active')} active={isActive(r)} label={`Status of ${text(r.name)}`} onChange={(next) => setInstituteActive(r.id, next)} />
      ),
    },
  ];
  return (
    <>
      <PageHeader
        title="Institutes"
        actions={
          can(user, 'institutes', 'add') ? (
            <Button leftSection={<IconPlus size={16} />} onClick={() => setAdding(true)}>
              Add Institute
            </Button>
          ) : null
        }
      />
      <SectionCard>
        <PagedTable
          list={list}
          columns={columns}
          rowKey={(r) => r.id}
          label="Institutes"
          emptyTitle="No institutes yet"
          toolbar={
            <SegmentedControl
              aria-label="Institute type"
              value={type}
              onChange={(v) => (setType(v), list.setPage(1))}
              data={[
                { value: 'all', label: 'All' },
                { value: 'college', label: 'Colleges' },
              ]}
            />
          }
        />
      </SectionCard>
      <AddInstituteDialog opened={adding} onClose={() => setAdding(false)} onAdded={list.reload} />
    </>
  );
}

export function EditInstitutePage() {
  usePageTitle('Edit institute');
  const router = useRouter();
  const { showToast } = useToast();
  const { ready, id } = useIdParam();
  const record = useQuery({ queryKey: ['staff', 'institute', id], queryFn: () => fetchInstitute(id), enabled: ready && id !== '', retry: false, refetchOnWindowFocus: false });
  const form = useForm<InstituteFields>({ defaultValues: emptyInstitute });
  const { reset } = form;
  useEffect(() => {
    const r = record.data;
    if (r) reset({ ...Object.fromEntries(instituteFieldNames.map((k) => [k, text(r[k])])), base_url: text(r.base_url ?? r.website), password: '' } as unknown as InstituteFields);
  }, [record.data, reset]);
  const submit = form.handleSubmit(async (v) => {
    if (!complete(v, true)) return showToast('error', requiredFieldsText);
    const out = await reportWrite(showToast, () => updateInstitute(id, trimmed(v)), 'Institue updated successfully', 'An error occurred while updating the institue. Please try again.');
    if (out === 'sent') await router.push('/panel/institute');
  });
  const body = (
    <EditBody ready={ready} id={id} query={record} back="/panel/institute" backLabel="Back to institutes">
      {() => (
      <form onSubmit={(e) => (e.preventDefault(), void submit())}>
        <Stack gap="md" maw={760}>
          <InstituteFieldsForm form={form} editing />
          <Group justify="flex-end">
            <Button variant="default" component={Link} href="/panel/institute">
              Cancel
            </Button>
            <Button type="submit" loading={form.formState.isSubmitting}>
              Update Institute
            </Button>
          </Group>
        </Stack>
      </form>
      )}
    </EditBody>
  );
  return (
    <>
      <PageHeader title="Edit Institute" />
      <SectionCard>{body}</SectionCard>
    </>
  );
}
