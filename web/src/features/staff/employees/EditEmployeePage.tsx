import { useQuery } from '@tanstack/react-query';
import { Group } from '@mantine/core';
import { FormPasswordField, FormSelectField, FormTextField } from '@/ui';
import { useToast } from '@/components/Toast';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { FullRightsOnly } from '../StaffOnly';
import { EntityFormPage, onlyChanged, useEntityForm, type SaveOutcome } from '../EntityFormPage';
import { fetchEmployee, fetchRoles, noAccessText, rolesKey, updateEmployee, type Employee } from './api';

interface EditForm {
  first_name: string;
  last_name: string;
  email: string;
  password: string;
  role: string | null;
}

const emptyForm: EditForm = { first_name: '', last_name: '', email: '', password: '', role: null };
// The password starts empty and is sent only when filled.
const employeeForm = (e: Employee): EditForm => ({ first_name: e.first_name ?? '', last_name: e.last_name ?? '', email: e.email ?? '', password: '', role: e.role_id != null ? String(e.role_id) : null });
const required = (label: string) => ({ validate: (v: unknown) => (typeof v === 'string' && v.trim() ? true : `${label} is required`) });

function EditEmployee() {
  const { showToast } = useToast();
  const entity = useEntityForm({ key: 'employee', fetch: fetchEmployee, empty: emptyForm, toForm: employeeForm });
  const roles = useQuery({ queryKey: rolesKey, queryFn: fetchRoles, staleTime: 0 });
  const { form } = entity;

  const save = async (v: EditForm, changed: string[]): Promise<SaveOutcome> => {
    const body = { first_name: v.first_name.trim(), last_name: v.last_name.trim(), email: v.email.trim(), role_id: v.role, ...(v.password ? { password: v.password } : {}) };
    const fields = onlyChanged(body, changed.map((k) => (k === 'role' ? 'role_id' : k)));
    try {
      const out = await sendWrite(() => updateEmployee(entity.id, fields));
      if (out.status === 'queued') {
        showToast('warning', waitingText);
        return 'queued';
      }
      showToast('success', 'Employee updated successfully');
      return 'sent';
    } catch (e) {
      showToast('error', rowActionError(e));
      return 'failed';
    }
  };

  return (
    <EntityFormPage
      pageTitle="Edit employee"
      title="Edit Employee"
      entity={entity}
      back="/panel/employees"
      backLabel="Back to employees"
      submitLabel="Update Employee"
      save={save}
      thing="employee"
    >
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
    </EntityFormPage>
  );
}

export default function EditEmployeePage() {
  return (
    <FullRightsOnly message={noAccessText}>
      <EditEmployee />
    </FullRightsOnly>
  );
}
