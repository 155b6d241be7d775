import type { Control, Path, UseControllerProps, UseFormReturn } from 'react-hook-form';
import { useQuery } from '@tanstack/react-query';
import Link from '@/components/AppLink';
import { Button, Group, SegmentedControl } from '@mantine/core';
import { FormPasswordField, FormTextField, PageHeader, SectionCard, StatusBadge, type DataColumn } from '@/ui';
import { IconPlus } from '@/ui/icons';
import { StatusSwitch } from '../rowActions';
import { PagedTable, type PagedTableProps } from '../PagedTable';
import type { Row } from './api';
import type { PersonFields } from './api';
import type { ReactNode } from 'react';
import { useAppSelector } from '@/store/hooks';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { fetchSchools as fetchSchoolOptions } from '@/features/staff/kit/scopes';

type Notify = (type: 'success' | 'warning' | 'error', message: string) => void;

export const useStaffUser = () => useAppSelector((s) => s.userData);

/**
 * Runs a write and tells the outcome: `successText` when sent, the waiting notice when the cache
 * layer queued it, the server's message (or `failureText`) when it failed. True when sent or queued.
 */
export async function reportWrite(notify: Notify, run: () => Promise<unknown>, successText: string, failureText?: string): Promise<'sent' | 'queued' | 'failed'> {
  try {
    const out = await sendWrite(run);
    notify(out.status === 'sent' ? 'success' : 'warning', out.status === 'sent' ? successText : waitingText);
    return out.status;
  } catch (e) {
    notify('error', failureText ?? rowActionError(e));
    return 'failed';
  }
}

/** The institute choices (GET /school?limit=-1), shared with the kit's institute filter. */
export const useInstituteOptions = (enabled = true) =>
  useQuery({ queryKey: ['staff', 'scope', 'school', 'all'], queryFn: fetchSchoolOptions, enabled, staleTime: 5 * 60_000 });

/** Trimmed text is empty. */
export const blank = (v: unknown) => typeof v !== 'string' || !v.trim();

/** The row's active switch where the user may change it, else its state as a badge. */
export function StatusCell({ allowed, active, label, onChange }: { allowed: boolean; active: boolean; label: string; onChange: (next: boolean) => Promise<unknown> }) {
  if (allowed) return <StatusSwitch active={active} label={label} onChange={onChange} />;
  return <StatusBadge tone={active ? 'success' : 'neutral'}>{active ? 'Active' : 'Inactive'}</StatusBadge>;
}

/** The password: asked for when adding; on edit it may stay blank to keep the current one. */
export function EntityPasswordField<T extends { password: string }>({ control, editing, rules }: { control: Control<T>; editing?: boolean; rules?: UseControllerProps<T, Path<T>>['rules'] }) {
  return (
    <FormPasswordField
      control={control}
      name={'password' as Path<T>}
      label="Password"
      required={!editing}
      autoComplete="new-password"
      rules={rules}
      {...(editing ? { description: 'Leave blank to keep current password' } : {})}
    />
  );
}

/** First name, last name, user name and password; on edit the password may stay blank. */
export function PersonFieldsForm<T extends PersonFields>({ form, editing, emailLabel = 'Email', required = false }: { form: UseFormReturn<T>; editing?: boolean; emailLabel?: string; required?: boolean }) {
  const c = form.control as unknown as Control<PersonFields>;
  const rule = (label: string) => (required ? { validate: (v: unknown) => (blank(v) ? `${label} is required` : true) } : undefined);
  return (
    <>
      <Group grow align="flex-start">
        <FormTextField control={c} name="first_name" label="First Name" required rules={rule('First Name')} />
        <FormTextField control={c} name="last_name" label="Last Name" required rules={rule('Last Name')} />
      </Group>
      <FormTextField control={c} name="email" label={emailLabel} required rules={rule(emailLabel)} />
      <EntityPasswordField control={c} editing={editing} rules={editing ? undefined : rule('Password')} />
    </>
  );
}

/** A list page's heading, with its add button when the user may add (`onAdd` given). */
export function ListHeader({ title, addLabel, onAdd }: { title: string; addLabel: string; onAdd?: () => void }) {
  return (
    <PageHeader
      title={title}
      actions={
        onAdd ? (
          <Button leftSection={<IconPlus size={16} />} onClick={onAdd}>
            {addLabel}
          </Button>
        ) : null
      }
    />
  );
}

/** The kind of institute a list shows; a new kind starts at the first page. */
export function InstituteTypeToggle({ value, onChange, list, data }: { value: string; onChange: (next: string) => void; list: { setPage: (page: number) => void }; data: { value: string; label: string }[] }) {
  const choose = (next: string) => {
    onChange(next);
    list.setPage(1);
  };
  return <SegmentedControl aria-label="Institute type" value={value} onChange={choose} data={data} />;
}

/** A list page of people or institutes: the heading with its add button, the paged table, and the add dialog (`children`). */
export function EntityListPage({ title, addLabel, onAdd, table, children }: {
  title: string;
  addLabel: string;
  onAdd?: () => void;
  table: Omit<PagedTableProps<Row>, 'rowKey'>;
  children: ReactNode;
}) {
  return (
    <>
      <ListHeader title={title} addLabel={addLabel} onAdd={onAdd} />
      <SectionCard>
        <PagedTable {...table} rowKey={(r) => r.id} />
      </SectionCard>
      {children}
    </>
  );
}

/**
 * The Action column: Edit (to `editPath?id=…`, where the user may edit) and the row's delete
 * action (where `mayDelete`). A user who may do neither gets no column at all.
 */
export function actionColumn({ editPath, mayEdit, mayDelete, remove }: { editPath: string; mayEdit: boolean; mayDelete: boolean; remove: (row: Row) => ReactNode }): DataColumn<Row>[] {
  if (!mayEdit && !mayDelete) return [];
  return [
    {
      key: 'action',
      header: 'Action',
      render: (r) => (
        <Group gap="xs" wrap="nowrap">
          {mayEdit ? (
            <Button component={Link} href={`${editPath}?id=${encodeURIComponent(String(r.id))}`} size="xs" variant="light">
              Edit
            </Button>
          ) : null}
          {mayDelete ? remove(r) : null}
        </Group>
      ),
    },
  ];
}
