import { useState } from 'react';
import Link from '@/components/AppLink';
import { useForm } from 'react-hook-form';
import { useQuery } from '@tanstack/react-query';
import { Button, Group } from '@mantine/core';
import { FormDialog } from '../FormDialog';
import { FormPasswordField, FormSelectField, FormTextField, PageHeader, SectionCard, usePageTitle, type DataColumn } from '@/ui';
import { IconPlus, IconSettings } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { useServerList } from '@/features/staff/kit/serverList';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { PagedTable } from '../PagedTable';
import { DeleteAction, StatusSwitch } from '../rowActions';
import { FullRightsOnly } from '../StaffOnly';
import { RolesDrawer } from './RolesDrawer';
import { addEmployee, deleteEmployee, employeeName, fetchEmployees, fetchRoles, isActive, noAccessText, rolesKey, setEmployeeActive, type Employee } from './api';


interface AddForm {
  first_name: string;
  last_name: string;
  email: string;
  password: string;
  role: string | null;
}

function AddEmployeeDialog({ opened, onClose, onAdded }: { opened: boolean; onClose: () => void; onAdded: () => void }) {
  const { showToast } = useToast();
  const roles = useQuery({ queryKey: rolesKey, queryFn: fetchRoles, enabled: opened, staleTime: 0 });
  const form = useForm<AddForm>({ defaultValues: { first_name: '', last_name: '', email: '', password: '', role: null } });
  const required = (label: string) => ({ required: `${label} is required`, validate: (v: unknown) => (typeof v === 'string' && !v.trim() ? `${label} is required` : true) });
  const close = () => {
    form.reset();
    onClose();
  };
  const submit = form.handleSubmit(async (v) => {
    const role = roles.data?.find((r) => String(r.id) === v.role);
    if (!role) return;
    try {
      const out = await sendWrite(() => addEmployee({ first_name: v.first_name.trim(), last_name: v.last_name.trim(), email: v.email.trim(), password: v.password, role }));
      showToast(out.status === 'sent' ? 'success' : 'warning', out.status === 'sent' ? 'Employee added successfully' : waitingText);
      close();
      onAdded();
    } catch (e) {
      showToast('error', rowActionError(e));
    }
  });
  return (
    <FormDialog opened={opened} onClose={close} title="Add Employee" submitLabel="Add Employee" onSubmit={() => void submit()} busy={form.formState.isSubmitting} dirty={form.formState.isDirty} enterSubmits>
        <Group grow align="flex-start">
          <FormTextField control={form.control} name="first_name" label="First Name" rules={required('First name')} required />
          <FormTextField control={form.control} name="last_name" label="Last Name" rules={required('Last name')} required />
        </Group>
        <FormTextField control={form.control} name="email" label="User Name" rules={required('User name')} required mt="sm" />
        <FormPasswordField control={form.control} name="password" label="Password" rules={required('Password')} required mt="sm" autoComplete="new-password" />
        <FormSelectField
          control={form.control}
          name="role"
          label="Role"
          rules={{ required: 'Role is required' }}
          required
          mt="sm"
          data={(roles.data ?? []).map((r) => ({ value: String(r.id), label: r.name }))}
          placeholder={roles.isError ? 'Could not load roles' : 'Select role'}
        />
    </FormDialog>
  );
}

function EmployeeList() {
  usePageTitle('Employees');
  const [adding, setAdding] = useState(false);
  const [managing, setManaging] = useState(false);
  const list = useServerList<Employee>({ key: ['staff', 'employees'], fetch: fetchEmployees });
  const columns: DataColumn<Employee>[] = [
    { key: 'name', header: 'Name', render: employeeName },
    { key: 'email', header: 'User ID' },
    {
      key: 'status',
      header: 'Status',
      render: (e) => <StatusSwitch active={isActive(e)} label={`Status of ${employeeName(e)}`} onChange={(next) => setEmployeeActive(e.id, next)} />,
    },
    {
      key: 'actions',
      header: 'Action',
      render: (e) => (
        <Group gap="xs" wrap="nowrap">
          <Button component={Link} href={`/panel/employees/edit-employee?id=${encodeURIComponent(String(e.id))}`} size="xs" variant="light">
            Edit
          </Button>
          <Button component={Link} href={`/panel/employees/assign-employee?id=${encodeURIComponent(String(e.id))}`} size="xs" variant="light">
            Assign
          </Button>
          <DeleteAction thing="employee" successText="Employee deleted successfully" onDelete={() => deleteEmployee(e.id)} onDone={list.reload} />
        </Group>
      ),
    },
  ];
  return (
    <>
      <PageHeader
        title="Employees"
        actions={
          <>
            <Button variant="default" leftSection={<IconSettings size={16} />} onClick={() => setManaging(true)}>
              Manage Roles
            </Button>
            <Button leftSection={<IconPlus size={16} />} onClick={() => setAdding(true)}>
              Add Employee
            </Button>
          </>
        }
      />
      <SectionCard>
        <PagedTable list={list} columns={columns} rowKey={(e) => e.id} label="Employees" emptyTitle="No employees yet" />
      </SectionCard>
      <AddEmployeeDialog opened={adding} onClose={() => setAdding(false)} onAdded={list.reload} />
      <RolesDrawer opened={managing} onClose={() => setManaging(false)} />
    </>
  );
}

export default function EmployeesPage() {
  return (
    <FullRightsOnly message={noAccessText}>
      <EmployeeList />
    </FullRightsOnly>
  );
}
