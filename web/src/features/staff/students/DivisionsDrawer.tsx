import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ActionIcon, Button, Drawer, Group, Stack, Text, Tooltip } from '@mantine/core';
import { ConfirmDialog, EmptyState, ErrorState, LoadingState, SectionCard, TextField } from '@/ui';
import { IconPlus, IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { useAppSelector } from '@/store/hooks';
import { errorText } from '@/lib/api/errorText';
import { fetchBatches, fetchDivisions, type ScopeOption, type ScopeValue } from '@/features/staff/kit/scopes';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { ScopePickers } from '../ScopePickers';
import { seesAllInstitutes } from '../PagedTable';
import { addBatch, addDivisions, deleteBatch, deleteDivision, renameBatch, renameDivision } from './api';

type Write = () => Promise<unknown>;

/** Runs a division or batch write and says how it went; a failure is always reported. */
function useWrite() {
  const { showToast } = useToast();
  const queries = useQueryClient();
  return async (run: Write, successText: string) => {
    try {
      const out = await sendWrite(run);
      showToast(out.status === 'sent' ? 'success' : 'warning', out.status === 'sent' ? successText : waitingText);
      await queries.invalidateQueries(['staff', 'scope']);
      return true;
    } catch (e) {
      showToast('error', rowActionError(e));
      return false;
    }
  };
}

/** A name with "Save" and "Delete"; deleting asks first. */
function NamedRow({ option, thing, onRename, onDelete, children }: { option: ScopeOption; thing: string; onRename: (name: string) => Promise<boolean>; onDelete: () => Promise<boolean>; children?: React.ReactNode }) {
  const [name, setName] = useState(option.label);
  const [asking, setAsking] = useState(false);
  return (
    <Stack gap={4}>
      <Group gap="xs" align="flex-end" wrap="nowrap">
        <TextField label={`${thing} name`} value={name} onChange={(e) => setName(e.currentTarget.value)} style={{ flex: 1 }} />
        <Button size="xs" variant="light" disabled={!name.trim() || name.trim() === option.label} onClick={() => void onRename(name.trim())}>
          Save
        </Button>
        <Tooltip label={`Delete ${thing.toLowerCase()}`}>
          <ActionIcon variant="subtle" color="red" aria-label={`Delete ${thing.toLowerCase()} ${option.label}`} onClick={() => setAsking(true)}>
            <IconTrash size={iconSize.inline} />
          </ActionIcon>
        </Tooltip>
      </Group>
      {children}
      <ConfirmDialog
        opened={asking}
        title={`Delete ${thing}`}
        message={`Are you sure you want to delete this ${thing.toLowerCase()}?`}
        confirmLabel="Delete"
        danger
        onConfirm={() => void onDelete().then(() => setAsking(false))}
        onCancel={() => setAsking(false)}
      />
    </Stack>
  );
}

function Batches({ division }: { division: string }) {
  const write = useWrite();
  const { showToast } = useToast();
  const [name, setName] = useState('');
  const q = useQuery({ queryKey: ['staff', 'scope', 'batch', division], queryFn: () => fetchBatches(division) });
  const create = async () => {
    if (!name.trim()) return showToast('error', 'Please enter a batch name');
    if (await write(() => addBatch(division, name.trim()), 'Batch created successfully')) setName('');
  };
  return (
    <Stack gap={4} ps="md">
      {(q.data ?? []).map((b) => (
        <NamedRow key={b.value} option={b} thing="Batch" onRename={(n) => write(() => renameBatch(b.value, n), 'Batch updated successfully')} onDelete={() => write(() => deleteBatch(b.value), 'Batch deleted successfully')} />
      ))}
      <Group gap="xs" align="flex-end">
        <TextField label="New batch" placeholder="Enter batch name (e.g., Batch A)" value={name} onChange={(e) => setName(e.currentTarget.value)} style={{ flex: 1 }} />
        <Button size="xs" variant="light" onClick={() => void create()}>
          Add Batch
        </Button>
      </Group>
    </Stack>
  );
}

/** "Manage Student Divisions": divisions of a semester and their batches. */
export function DivisionsDrawer({ opened, onClose }: { opened: boolean; onClose: () => void }) {
  const user = useAppSelector((s) => s.userData);
  const pickSchool = seesAllInstitutes(user.role_id);
  const [picked, setScope] = useState<ScopeValue>({});
  const scope: ScopeValue = pickSchool ? picked : { ...picked, school: user.school_id != null ? String(user.school_id) : null };
  const [names, setNames] = useState('');
  const write = useWrite();
  const { showToast } = useToast();
  const ready = Boolean(scope.school && scope.course && scope.semester);
  const q = useQuery({ queryKey: ['staff', 'scope', 'division', [scope.school, scope.course, scope.semester]], queryFn: () => fetchDivisions(scope), enabled: opened && ready });
  const add = async () => {
    const list = names.split(',').map((n) => n.trim()).filter(Boolean);
    if (!list.length) return showToast('error', 'Please enter at least one division name');
    if (await write(() => addDivisions({ school: scope.school!, course: scope.course!, semester: scope.semester! }, list), 'Divisions added successfully')) setNames('');
  };
  let body;
  if (!ready) body = <EmptyState title="Choose the institute, course and semester" />;
  else if (q.isError) body = <ErrorState message={errorText(q.error)} onRetry={() => void q.refetch()} retryLabel="Retry" />;
  else if (!q.data) body = <LoadingState />;
  else
    body = (
      <Stack gap="md">
        <Group gap="xs" align="flex-end">
          <TextField label="New divisions" description="Several at once, separated by commas" value={names} onChange={(e) => setNames(e.currentTarget.value)} style={{ flex: 1 }} />
          <Button leftSection={<IconPlus size={16} />} onClick={() => void add()}>
            Add
          </Button>
        </Group>
        {q.data.length === 0 ? <Text c="dimmed" size="sm">No divisions yet.</Text> : null}
        {q.data.map((d) => (
          <SectionCard key={d.value}>
            <NamedRow option={d} thing="Division" onRename={(n) => write(() => renameDivision(d.value, n), 'Division updated successfully')} onDelete={() => write(() => deleteDivision(d.value), 'Division deleted successfully')}>
              <Batches division={d.value} />
            </NamedRow>
          </SectionCard>
        ))}
      </Stack>
    );
  return (
    <Drawer opened={opened} onClose={onClose} title="Manage Student Divisions" position="right" size="lg">
      <Stack gap="md">
        <ScopePickers levels={pickSchool ? ['school', 'course', 'semester'] : ['course', 'semester']} value={scope} onChange={setScope} />
        {body}
      </Stack>
    </Drawer>
  );
}
