import { useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { editorQueryOptions } from '@/lib/api/fresh';
import { Button, Group } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { sendWrite, waitingText } from '@/features/staff/kit/writes';
import type { PermissionTable } from '@/features/staff/kit/permissions';
import { PermissionEditor } from '../PermissionEditor';
import { FullRightsOnly } from '../StaffOnly';
import { fetchEmployeePermissions, noAccessText, saveEmployeePermissions } from './api';
import { useIdParam } from './useIdParam';

export const updatedText = 'Employe was updated successfully';
export const updateFailedText = 'Could not update the employee';

function AssignEmployee() {
  usePageTitle('Assign employee');
  const router = useRouter();
  const { showToast } = useToast();
  const { ready, id } = useIdParam();
  const q = useQuery({ queryKey: ['staff', 'employee-permissions', id], queryFn: () => fetchEmployeePermissions(id), enabled: ready && id !== '', ...editorQueryOptions });
  const [table, setTable] = useState<PermissionTable | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (q.data) setTable(q.data);
  }, [q.data]);

  const save = async () => {
    if (!table) return;
    setBusy(true);
    try {
      const out = await sendWrite(() => saveEmployeePermissions(id, table));
      if (out.status === 'queued') {
        showToast('warning', waitingText);
      } else {
        showToast('success', updatedText);
        await router.push('/panel/employees');
      }
    } catch {
      showToast('error', updateFailedText);
    } finally {
      setBusy(false);
    }
  };

  let body;
  if (ready && !id) body = <EmptyState title="No employee chosen" action={<Button component={Link} href="/panel/employees">Back to employees</Button>} />;
  else if (q.isError) body = <ErrorState message={errorText(q.error)} onRetry={() => void q.refetch()} retryLabel="Retry" />;
  else if (!table) body = <LoadingState />;
  else
    body = (
      <>
        <PermissionEditor value={table} onChange={setTable} label="Permissions of the employee" disabled={busy} />
        <Group justify="flex-end" mt="md">
          <Button variant="default" component={Link} href="/panel/employees">
            Cancel
          </Button>
          <Button onClick={() => void save()} loading={busy}>
            Save
          </Button>
        </Group>
      </>
    );
  return (
    <>
      <PageHeader title="Assign Permissions" description="Choose what this employee may see and do." />
      <SectionCard>{body}</SectionCard>
    </>
  );
}

export default function AssignEmployeePage() {
  return (
    <FullRightsOnly message={noAccessText}>
      <AssignEmployee />
    </FullRightsOnly>
  );
}
