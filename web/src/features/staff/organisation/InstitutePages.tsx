import { useEffect, useMemo, useRef, useState } from 'react';
import type { UseFormReturn } from 'react-hook-form';
import { useQuery } from '@tanstack/react-query';
import { SimpleGrid, Stack } from '@mantine/core';
import {
  FormSelectField, FormTextareaField, FormTextField, usePageTitle, type DataColumn,
} from '@/ui';

import { useToast } from '@/components/Toast';
import { can } from '@/features/staff/kit/permissions';
import { mayOpen } from '@/features/staff/kit/access';
import { httpUrl } from '@/lib/httpUrl';
import { useServerList } from '@/features/staff/kit/serverList';
import { DeleteAction } from '../rowActions';
import { EntityFormPage, onlyChanged, useAddForm, useEntityForm, type SaveOutcome } from '../EntityFormPage';
import { FormDialog } from '../FormDialog';
import {
  addInstitute, deleteInstitute, fetchCityRows, fetchInstitute, fetchInstitutes, fetchStateRows, instituteFieldNames, isActive, setInstituteActive, text,
  updateInstitute, type InstituteFields, type Row,
} from './api';
import { actionColumn, blank, EntityListPage, EntityPasswordField, InstituteTypeToggle, reportWrite, StatusCell, useStaffUser } from './common';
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
        <EntityPasswordField control={c} editing={editing} rules={{ validate: instituteChecks.password }} />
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
  const { form, close, finish } = useAddForm(emptyInstitute, onClose, onAdded);
  const submit = form.handleSubmit(async (v) => {
    if (!complete(v, false)) return showToast('error', requiredFieldsText);
    finish(await reportWrite(showToast, () => addInstitute(trimmed(v)), 'Institue added successfully'));
  });
  return (
    <FormDialog opened={opened} onClose={close} title="Add Institute" size="lg" submitLabel="Add Institute" onSubmit={() => void submit()} busy={form.formState.isSubmitting} dirty={form.formState.isDirty} enterSubmits>
      <InstituteFieldsForm form={form} />
    </FormDialog>
  );
}

const instituteKinds = [{ value: 'all', label: 'All' }, { value: 'college', label: 'Colleges' }];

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
    ...actionColumn({
      editPath: '/panel/edit-institute',
      mayEdit: mayOpen(user, '/panel/edit-institute'),
      mayDelete: can(user, 'institutes', 'delete'),
      remove: (r) => <DeleteAction thing="institute" successText="Institute deleted succesfully!!" onDelete={() => deleteInstitute(r.id)} onDone={list.reload} />,
    }),
    {
      key: 'status',
      header: 'Status',
      render: (r) => (
        <StatusCell allowed={can(user, 'institutes', 'active')} active={isActive(r)} label={`Status of ${text(r.name)}`} onChange={(next) => setInstituteActive(r.id, next)} />
      ),
    },
  ];
  return (
    <EntityListPage
      title="Institutes"
      addLabel="Add Institute"
      onAdd={can(user, 'institutes', 'add') ? () => setAdding(true) : undefined}
      table={{ list, columns, label: 'Institutes', emptyTitle: 'No institutes yet', toolbar: <InstituteTypeToggle value={type} onChange={setType} list={list} data={instituteKinds} /> }}
    >
      <AddInstituteDialog opened={adding} onClose={() => setAdding(false)} onAdded={list.reload} />
    </EntityListPage>
  );
}

const instituteForm = (r: Row): InstituteFields =>
  ({ ...Object.fromEntries(instituteFieldNames.map((k) => [k, text(r[k])])), base_url: text(r.base_url ?? r.website), password: '' }) as unknown as InstituteFields;

export function EditInstitutePage() {
  const { showToast } = useToast();
  const entity = useEntityForm({ key: 'institute', fetch: fetchInstitute, empty: emptyInstitute, toForm: instituteForm });
  const save = async (v: InstituteFields, changed: string[]): Promise<SaveOutcome> => {
    if (!complete(v, true)) {
      showToast('error', requiredFieldsText);
      return 'failed';
    }
    return reportWrite(showToast, () => updateInstitute(entity.id, onlyChanged(trimmed(v), changed)), 'Institue updated successfully', 'An error occurred while updating the institue. Please try again.');
  };
  return (
    <EntityFormPage
      pageTitle="Edit institute"
      title="Edit Institute"
      entity={entity}
      back="/panel/institute"
      backLabel="Back to institutes"
      submitLabel="Update Institute"
      save={save}
      thing="institute"
      width={760}
      gap="md"
    >
      <InstituteFieldsForm form={entity.form} editing />
    </EntityFormPage>
  );
}
