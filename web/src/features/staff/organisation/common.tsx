import type { ReactNode } from 'react';
import Link from '@/components/AppLink';
import type { Control, UseFormReturn } from 'react-hook-form';
import { useQuery } from '@tanstack/react-query';
import { Button, Group } from '@mantine/core';
import { EmptyState, ErrorState, FormPasswordField, FormTextField, LoadingState, StatusBadge } from '@/ui';
import { errorText } from '@/lib/api/errorText';
import { StatusSwitch } from '../rowActions';
import type { PersonFields } from './api';
import { useAppSelector } from '@/store/hooks';
import { rowActionError, sendWrite, waitingText } from '@/lib/staff/writes';
import { fetchSchools as fetchSchoolOptions } from '@/lib/staff/scopes';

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
      <FormPasswordField
        control={c}
        name="password"
        label="Password"
        required={!editing}
        autoComplete="new-password"
        rules={editing ? undefined : rule('Password')}
        {...(editing ? { description: 'Leave blank to keep current password' } : {})}
      />
    </>
  );
}

/** The edit page frame: no id, load failure, not found, loading, else the form. */
export function EditBody({ ready, id, query, back, backLabel, children }: { ready: boolean; id: string; query: { isError: boolean; error: unknown; data: unknown; isFetched: boolean; refetch: () => unknown }; back: string; backLabel: string; children: () => ReactNode }) {
  if (ready && !id) return <EmptyState title="Nothing chosen to edit" action={<Button component={Link} href={back}>{backLabel}</Button>} />;
  if (query.isError) return <ErrorState message={errorText(query.error)} onRetry={() => void query.refetch()} retryLabel="Retry" />;
  if (!query.data) return query.isFetched ? <EmptyState title="The requested data could not be found." /> : <LoadingState />;
  return <>{children()}</>;
}
