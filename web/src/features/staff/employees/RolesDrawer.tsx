import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Accordion, Button, Drawer, Group, Stack, Title } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, SectionCard, TextField } from '@/ui';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';
import type { PermissionTable } from '@/features/staff/kit/permissions';
import { PermissionEditor } from '../PermissionEditor';
import { DeleteAction } from '../rowActions';
import { saveOverBase, type Resolution } from '@/lib/saveRoad';
import { SaveConflictDialog, type SaveConflict } from '@/lib/SaveConflictDialog';
import { addRole, deleteRole, fetchRoles, rolesKey, updateRole, type Role } from './api';

type RoleFields = { name: string; permissions: PermissionTable };

function useSave() {
  const { showToast } = useToast();
  return async (run: () => Promise<unknown>, successText: string): Promise<boolean> => {
    try {
      const out = await sendWrite(run);
      showToast(out.status === 'sent' ? 'success' : 'warning', out.status === 'sent' ? successText : waitingText);
      return true;
    } catch (e) {
      showToast('error', rowActionError(e));
      return false;
    }
  };
}

function NewRole({ onAdded }: { onAdded: () => void }) {
  const save = useSave();
  const [name, setName] = useState('');
  const [table, setTable] = useState<PermissionTable>({});
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    if (!name.trim()) {
      setError('Role name is required');
      return;
    }
    setBusy(true);
    if (await save(() => addRole(name.trim(), table), 'Role added successfully')) {
      setName('');
      setTable({});
      onAdded();
    }
    setBusy(false);
  };
  return (
    <SectionCard title="Add New Role">
      <Stack gap="sm">
        <TextField label="Role Name" value={name} error={error} required onChange={(e) => {
          setName(e.currentTarget.value);
          setError(null);
        }} />
        <PermissionEditor value={table} onChange={setTable} label="Permissions of the new role" />
        <Group justify="flex-end">
          <Button onClick={() => void submit()} loading={busy}>
            Add Role
          </Button>
        </Group>
      </Stack>
    </SectionCard>
  );
}

function ExistingRole({ role, onChanged }: { role: Role; onChanged: () => void }) {
  const save = useSave();
  const [name, setName] = useState(role.name);
  const [table, setTable] = useState<PermissionTable>(role.permissions);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [conflict, setConflict] = useState<SaveConflict | null>(null);
  // over the role as the server holds it now: another's changes to other entities stay
  const submit = async (resolution?: Resolution) => {
    if (!name.trim()) {
      setError('Role name cannot be empty');
      return;
    }
    setBusy(true);
    try {
      let saved = true;
      const out = await saveOverBase<RoleFields>({
        base: { value: { name: role.name, permissions: role.permissions }, version: null },
        value: { name: name.trim(), permissions: table },
        resolution,
        readCurrent: async () => {
          const now = (await fetchRoles()).find((r) => String(r.id) === String(role.id));
          return now ? { value: { name: now.name, permissions: now.permissions }, version: null } : null;
        },
        write: async (next) => {
          saved = await save(() => updateRole(role.id, next.name, next.permissions), 'Permissions updated successfully');
        },
      });
      if (out.status === 'conflict') return setConflict({ changedAt: null, sections: out.sections });
      setConflict(null);
      if (out.status === 'kept' || out.value.name !== name.trim() || JSON.stringify(out.value.permissions) !== JSON.stringify(table)) {
        const shown = out.status === 'kept' ? out.state.value : out.value;
        setName(shown.name);
        setTable(shown.permissions);
      }
      if (saved) onChanged();
    } catch (e) {
      console.error('[Roles] save failed:', e);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Accordion.Item value={String(role.id)}>
      <Accordion.Control>{role.name || `Role ${role.id}`}</Accordion.Control>
      <Accordion.Panel>
        <Stack gap="sm">
          <TextField label="Role Name" value={name} error={error} onChange={(e) => {
            setName(e.currentTarget.value);
            setError(null);
          }} />
          <PermissionEditor value={table} onChange={setTable} label={`Permissions of ${role.name}`} />
          <Group justify="space-between">
            <DeleteAction thing="role" successText="Role deleted successfully" onDelete={() => deleteRole(role.id)} onDone={onChanged} />
            <Button onClick={() => void submit()} loading={busy}>
              Save
            </Button>
          </Group>
        </Stack>
        <SaveConflictDialog conflict={conflict} thing="role" onChoose={(c) => void submit(c)} onClose={() => setConflict(null)} busy={busy} />
      </Accordion.Panel>
    </Accordion.Item>
  );
}

/** "Manage Roles": a new role with its permission table, and the existing roles to edit or delete. */
export function RolesDrawer({ opened, onClose }: { opened: boolean; onClose: () => void }) {
  const client = useQueryClient();
  const roles = useQuery({ queryKey: rolesKey, queryFn: fetchRoles, enabled: opened, retry: false, staleTime: 0 });
  const changed = () => void client.invalidateQueries({ queryKey: rolesKey });
  return (
    <Drawer opened={opened} onClose={onClose} position="right" size="xl" title="Manage Roles" closeButtonProps={{ 'aria-label': 'Close' }}>
      <Stack gap="lg">
        <NewRole onAdded={changed} />
        <div>
          <Title order={4} mb="sm">
            Existing Roles
          </Title>
          {roles.isLoading ? (
            <LoadingState />
          ) : roles.isError ? (
            <ErrorState message={errorText(roles.error)} onRetry={() => void roles.refetch()} retryLabel="Retry" />
          ) : roles.data?.length ? (
            <Accordion variant="separated">
              {roles.data.map((r) => (
                <ExistingRole key={`${r.id}:${r.name}:${JSON.stringify(r.permissions)}`} role={r} onChanged={changed} />
              ))}
            </Accordion>
          ) : (
            <EmptyState title="No roles yet" />
          )}
        </div>
      </Stack>
    </Drawer>
  );
}
