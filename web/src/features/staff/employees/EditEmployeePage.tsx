import { useEffect } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useForm } from 'react-hook-form';
import { useQuery } from '@tanstack/react-query';
import { editorQueryOptions } from '@/lib/api/fresh';
import { Button, Group, Stack } from '@mantine/core';
import { EmptyState, ErrorState, FormPasswordField, FormSelectField, FormTextField, LoadingState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { FullRightsOnly } from '../StaffOnly';
import { fetchEmployee, fetchRoles, noAccessText, rolesKey, updateEmployee } from './api';
import { useIdParam } from './useIdParam';

interface EditForm {
  first_name: string;
  last_name: string;
  email: string;
  password: string;
  role: string | null;
}

function EditEmployee() {
  usePageTitle('Edit employee');
  const router = useRouter();
  const { showToast } = useToast();
  const { ready, id } = useIdParam();
  const employee = useQuery({ queryKey: ['staff', 'employee', id], queryFn: () => fetchEmployee(id), enabled: ready && id !== '', ...editorQueryOptions });
  const roles = useQuery({ queryKey: rolesKey, queryFn: fetchRoles, staleTime: 0 });
  // The password starts empty and is sent only when filled.
  const form = useForm<EditForm>({ defaultValues: { first_name: '', last_name: '', email: '', password: '', role: null } });
  const { reset } = form;
  useEffect(() => {
    const e = employee.data;
    if (e) reset({ first_name: e.first_name ?? '', last_name: e.last_name ?? '', email: e.email ?? '', password: '', role: e.role_id != null ? String(e.role_id) : null });
  }, [employee.data, reset]);

  const submit = form.handleSubmit(async (v) => {
    try {
      const out = await sendWrite(() =>
        updateEmployee(id, { first_name: v.first_name.trim(), last_name: v.last_name.trim(), email: v.email.trim(), role_id: v.role, ...(v.password ? { password: v.password } : {}) }),
      );
      if (out.status === 'queued') {
        showToast('warning', waitingText);
        return;
      }
      showToast('success', 'Employee updated successfully');
      await router.push('/panel/employees');
    } catch (e) {
      showToast('error', rowActionError(e));
    }
  });
  const required = (label: string) => ({ validate: (v: unknown) => (typeof v === 'string' && v.trim() ? true : `${label} is required`) });

  let body;
  if (ready && !id) body = <EmptyState title="No employee chosen" action={<Button component={Link} href="/panel/employees">Back to employees</Button>} />;
  else if (employee.isError) body = <ErrorState message={errorText(employee.error)} onRetry={() => void employee.refetch()} retryLabel="Retry" />;
  else if (!employee.data) body = employee.isFetched ? <EmptyState title="The requested data could not be found." /> : <LoadingState />;
  else
    body = (
      <form onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}>
        <Stack gap="sm" maw={560}>
          <Group grow align="flex-start">
            <FormTextField control={form.control} name="first_name" label="First Name" rules={required('First name')} required />
            <FormTextField control={form.control} name="last_name" label="Last Name" rules={required('Last name')} required />
          </Group>
          <FormTextField control={form.control} name="email" label="Email" rules={required('Email')} required />
          <FormPasswordField control={form.control} name="password" label="Password" description="Leave blank to keep current password" autoComplete="new-password" />
          <FormSelectField
            control={form.control}
            name="role"
            label="Role"
            data={(roles.data ?? []).map((r) => ({ value: String(r.id), label: r.name }))}
            placeholder={roles.isError ? 'Could not load roles' : 'Select role'}
          />
          <Group justify="flex-end">
            <Button variant="default" component={Link} href="/panel/employees">
              Cancel
            </Button>
            <Button type="submit" loading={form.formState.isSubmitting}>
              Update Employee
            </Button>
          </Group>
        </Stack>
      </form>
    );
  return (
    <>
      <PageHeader title="Edit Employee" />
      <SectionCard>{body}</SectionCard>
    </>
  );
}

export default function EditEmployeePage() {
  return (
    <FullRightsOnly message={noAccessText}>
      <EditEmployee />
    </FullRightsOnly>
  );
}
