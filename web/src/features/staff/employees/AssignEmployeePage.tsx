import { useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { editorQueryOptions } from '@/lib/api/fresh';
import { saveOverBase, type Resolution } from '@/lib/saveRoad';
import { SaveConflictDialog, type SaveConflict } from '@/lib/SaveConflictDialog';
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

  const [conflict, setConflict] = useState<SaveConflict | null>(null);
  // over the employee's table as the server holds it now: another's changes to other entities stay
  const save = async (resolution?: Resolution) => {
    if (!table || !q.data) return;
    setBusy(true);
    try {
      let sent = 'sent' as 'sent' | 'queued';
      const out = await saveOverBase<PermissionTable>({
        base: { value: q.data, version: null },
        value: table,
        resolution,
        readCurrent: async () => ({ value: await fetchEmployeePermissions(id), version: null }),
        write: async (next) => {
          sent = (await sendWrite(() => saveEmployeePermissions(id, next))).status;
        },
      });
      if (out.status === 'conflict') return setConflict({ changedAt: null, sections: out.sections });
      setConflict(null);
      if (out.status === 'kept') return void (await q.refetch());
      if (sent === 'queued') {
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
      <SaveConflictDialog conflict={conflict} thing="employee's permission table" onChoose={(c) => void save(c)} onClose={() => setConflict(null)} busy={busy} />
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
