import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { ActionIcon, Button, Group, Stack, Text } from '@mantine/core';
import { Dialog, TextField } from '@/ui';
import { IconDeviceFloppy, IconPlus, iconSize } from '@/ui/icons';
import type { Kind } from '@/features/placement/catalogue';
import { addType, deleteType, fetchTypes, renameType } from '@/features/staff/placement-content/catalogue';
import { DeleteAction } from '../rowActions';
import { useSaving } from './saving';

/** "Manage {module} Types": add, rename and delete the types of one module. */
export function TypesDialog({ kind, opened, onClose, onChanged }: { kind: Kind; opened: boolean; onClose: () => void; onChanged: () => void }) {
  const types = useQuery({ queryKey: ['staff', 'company', 'types', kind], queryFn: () => fetchTypes(kind), enabled: opened });
  const [name, setName] = useState('');
  const [names, setNames] = useState<Record<string, string>>({});
  const { run } = useSaving(() => {
    void types.refetch();
    onChanged();
  });
  return (
    <Dialog opened={opened} onClose={onClose} title={`Manage ${kind} Types`}>
      <Stack gap="sm">
        {(types.data ?? []).map((t) => (
          <Group key={t.id} gap="xs" wrap="nowrap">
            <TextField aria-label={`Name of ${t.name}`} value={names[t.id] ?? t.name} onChange={(e) => setNames((n) => ({ ...n, [t.id]: e.currentTarget.value }))} style={{ flex: 1 }} />
            <ActionIcon variant="subtle" aria-label={`Rename ${t.name}`} disabled={!(names[t.id] ?? '').trim() || names[t.id] === t.name} onClick={() => void run(() => renameType(kind, t.id, names[t.id] ?? t.name), 'Type updated successfully')}>
              <IconDeviceFloppy size={iconSize.inline} />
            </ActionIcon>
            <DeleteAction thing="type" successText="Type deleted successfully" onDelete={() => deleteType(kind, t.id)} onDone={() => {
              void types.refetch();
              onChanged();
            }} />
          </Group>
        ))}
        {types.data?.length === 0 ? <Text size="sm" c="dimmed">No types yet.</Text> : null}
        <Group gap="xs" align="flex-end" wrap="nowrap">
          <TextField label="New type" value={name} onChange={(e) => setName(e.currentTarget.value)} style={{ flex: 1 }} />
          <Button leftSection={<IconPlus size={16} />} disabled={!name.trim()} onClick={async () => (await run(() => addType(kind, name), 'Type added successfully')) && setName('')}>
            Add
          </Button>
        </Group>
      </Stack>
    </Dialog>
  );
}
