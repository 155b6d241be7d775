import { useState } from 'react';
import { Controller } from 'react-hook-form';
import { useQuery } from '@tanstack/react-query';
import { MultiSelect, Stack } from '@mantine/core';
import { EmptyState, SectionCard, usePageTitle, type DataColumn } from '@/ui';
import { IconLock, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { can } from '@/features/staff/kit/permissions';
import { useServerList } from '@/features/staff/kit/serverList';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { DeleteAction } from '../rowActions';
import { EntityFormPage, onlyChanged, useAddForm, useEntityForm, type SaveOutcome } from '../EntityFormPage';
import { FormDialog } from '../FormDialog';
import {
  addFranchiseAdmin, deleteUser, fetchFranchiseAdmin, fetchFranchiseAdmins, fetchFranchiseInstitutes, fullName, isActive, mapInstitutes, mappedInstitutes,
  setUserActive, text, unmapInstitute, updateFranchiseAdmin, type PersonFields, type Row,
} from './api';
import { actionColumn, blank, EntityListPage, PersonFieldsForm, reportWrite, StatusCell, useInstituteOptions, useStaffUser } from './common';
import { mappingDiff } from './logic';

/** The current pages map institutes and follow the permission table; the older pair does neither. */
type Variant = 'current' | 'older';
const paths = { current: { list: '/panel/franchise', edit: '/panel/franchise/edit' }, older: { list: '/panel/franchise-admin', edit: '/panel/edit-franchise-admin' } };

interface FranchiseForm extends PersonFields {
  school_ids: string[];
}
const emptyForm: FranchiseForm = { first_name: '', last_name: '', email: '', password: '', school_ids: [] };
const person = (v: PersonFields): PersonFields => ({ first_name: v.first_name.trim(), last_name: v.last_name.trim(), email: v.email.trim(), password: v.password });
export { noFranchiseRightsText } from './logic';
import { noFranchiseRightsText } from './logic';

function AddFranchiseDialog({ variant, opened, onClose, onAdded }: { variant: Variant; opened: boolean; onClose: () => void; onAdded: () => void }) {
  const { showToast } = useToast();
  const schools = useInstituteOptions(opened && variant === 'current');
  const { form, close, finish } = useAddForm(emptyForm, onClose, onAdded);
  const submit = form.handleSubmit(async (v) => {
    if ([v.first_name, v.last_name, v.email, v.password].some(blank)) return showToast('error', 'Please fill all the fields');
    const body = variant === 'current' ? { ...person(v), school_ids: v.school_ids } : person(v);
    finish(await reportWrite(showToast, () => addFranchiseAdmin(body), variant === 'current' ? 'Franchise admin added successfully' : 'Franchise added successfully'));
  });
  const title = variant === 'current' ? 'Add Franchise Admin' : 'Add Franchise';
  return (
    <FormDialog opened={opened} onClose={close} title={title} submitLabel={title} onSubmit={() => void submit()} busy={form.formState.isSubmitting} dirty={form.formState.isDirty} enterSubmits>
      <Stack gap="sm">
        <PersonFieldsForm form={form} />
        {variant === 'current' ? (
          <Controller
            control={form.control}
            name="school_ids"
            render={({ field }) => (
              <MultiSelect label="Select Institutes" data={schools.data ?? []} value={field.value} onChange={field.onChange} searchable placeholder={schools.isError ? 'Could not load institutes' : 'Select institutes'} />
            )}
          />
        ) : null}
      </Stack>
    </FormDialog>
  );
}

function FranchiseList({ variant }: { variant: Variant }) {
  usePageTitle('Franchise admins');
  const user = useStaffUser();
  const [adding, setAdding] = useState(false);
  const list = useServerList<Row>({ key: ['staff', 'franchise-admins', variant], fetch: fetchFranchiseAdmins });
  const allowed = (action: 'add' | 'update' | 'delete') => can(user, 'franchise Admin', action);
  const columns: DataColumn<Row>[] = [
    { key: 'name', header: 'Name', render: fullName },
    { key: 'email', header: 'Email', render: (r) => text(r.email) },
    ...(variant === 'current'
      ? [
          { key: 'schools', header: 'Institutes', render: (r: Row) => mappedInstitutes(r).map((s) => s.label).join(', ') || text(r.school_names) || '—' },
          {
            key: 'status',
            header: 'Status',
            render: (r: Row) => <StatusCell allowed={allowed('update')} active={isActive(r)} label={`Status of ${fullName(r)}`} onChange={(next) => setUserActive(r.id, next)} />,
          },
        ]
      : []),
    ...actionColumn({
      editPath: paths[variant].edit,
      mayEdit: allowed('update'),
      mayDelete: allowed('delete'),
      remove: (r) => (
        <DeleteAction
          thing={variant === 'current' ? 'franchise admin' : 'franchise'}
          successText={variant === 'current' ? 'Franchise admin deleted succesfully!!' : 'Franchise deleted succesfully!!'}
          onDelete={() => deleteUser(r.id)}
          onDone={list.reload}
        />
      ),
    }),
  ];
  return (
    <EntityListPage
      title={variant === 'current' ? 'Franchise Admins' : 'Franchise Admin'}
      addLabel={variant === 'current' ? 'Add Franchise Admin' : 'Add Franchise'}
      onAdd={allowed('add') ? () => setAdding(true) : undefined}
      table={{ list, columns, label: 'Franchise admins', emptyTitle: 'No franchise admins yet' }}
    >
      <AddFranchiseDialog variant={variant} opened={adding} onClose={() => setAdding(false)} onAdded={list.reload} />
    </EntityListPage>
  );
}

export const FranchisePage = () => <FranchiseList variant="current" />;
export const FranchiseAdminPage = () => <FranchiseList variant="older" />;

/**
 * Saves the administrator, then exactly the mapping difference: one insert with the new
 * institutes and one unmapping per removed one. Any failed step is reported.
 */
async function saveFranchise(id: string, v: FranchiseForm, changed: string[], mapped: string[] | null): Promise<{ ok: true; queued: boolean } | { ok: false; message: string }> {
  let queued = false;
  const step = async (run: () => Promise<unknown>) => {
    const out = await sendWrite(run);
    if (out.status === 'queued') queued = true;
  };
  try {
    const fields = onlyChanged(person(v), changed);
    if (Object.keys(fields).length) await step(() => updateFranchiseAdmin(id, fields));
  } catch (e) {
    return { ok: false, message: rowActionError(e) };
  }
  if (mapped) {
    const { added, removed } = mappingDiff(mapped, v.school_ids);
    const steps = [...(added.length ? [() => mapInstitutes(id, added)] : []), ...removed.map((s) => () => unmapInstitute(id, s))];
    let failed = 0;
    let message = '';
    for (const run of steps) {
      try {
        await step(run);
      } catch (e) {
        failed += 1;
        message ||= rowActionError(e);
      }
    }
    if (failed) return { ok: false, message: `The institutes could not all be updated (${failed} of ${steps.length} failed): ${message}` };
  }
  return { ok: true, queued };
}

const franchiseForm = (r: Row): FranchiseForm => ({ first_name: text(r.first_name), last_name: text(r.last_name), email: text(r.email), password: '', school_ids: mappedInstitutes(r).map((s) => s.value) });

function EditFranchise({ variant }: { variant: Variant }) {
  const { showToast } = useToast();
  const entity = useEntityForm({ key: 'franchise-admin', fetch: fetchFranchiseAdmin, empty: emptyForm, toForm: franchiseForm });
  const { record } = entity;
  const choices = useQuery({ queryKey: ['staff', 'franchise-institutes'], queryFn: fetchFranchiseInstitutes, enabled: variant === 'current', staleTime: 5 * 60_000 });
  const mapped = record.data ? mappedInstitutes(record.data) : [];
  // Mapped institutes stay choosable even when the choice list lacks them.
  const options = [...(choices.data ?? [])];
  for (const m of mapped) if (!options.some((o) => o.value === m.value)) options.push(m);

  const save = async (v: FranchiseForm, changed: string[]): Promise<SaveOutcome> => {
    if ([v.first_name, v.last_name, v.email].some(blank)) {
      showToast('error', 'Please fill all the fields');
      return 'failed';
    }
    const out = await saveFranchise(entity.id, v, changed, variant === 'current' && changed.includes('school_ids') ? mapped.map((m) => m.value) : null);
    if (!out.ok) {
      showToast('error', out.message);
      void record.refetch();
      return 'failed';
    }
    if (out.queued) {
      showToast('warning', waitingText);
      return 'queued';
    }
    showToast('success', variant === 'current' ? 'Franchise admin updated successfully!' : 'Franchise admin updated successfully');
    return 'sent';
  };
  return (
    <EntityFormPage
      pageTitle="Edit franchise admin"
      title="Edit Franchise Admin"
      entity={entity}
      back={paths[variant].list}
      backLabel="Back to franchise admins"
      submitLabel="Update Franchise Admin"
      save={save}
      thing="franchise admin"
    >
      <PersonFieldsForm form={entity.form} editing />
      {variant === 'current' ? (
        <Controller
          control={entity.form.control}
          name="school_ids"
          render={({ field }) => <MultiSelect label="Select Institutes" data={options} value={field.value} onChange={field.onChange} searchable placeholder="Select institutes" />}
        />
      ) : null}
    </EntityFormPage>
  );
}

/** Both editors (the current one and the older one) follow the table's update right. */
function EditFranchiseIfAllowed({ variant }: { variant: Variant }) {
  const user = useStaffUser();
  if (!can(user, 'franchise Admin', 'update'))
    return (
      <SectionCard>
        <EmptyState icon={<IconLock size={iconSize.state} stroke={1.5} />} title={noFranchiseRightsText} />
      </SectionCard>
    );
  return <EditFranchise variant={variant} />;
}
export const EditFranchisePage = () => <EditFranchiseIfAllowed variant="current" />;
export const EditFranchiseAdminPage = () => <EditFranchiseIfAllowed variant="older" />;
