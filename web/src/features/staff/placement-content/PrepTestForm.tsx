import { useEffect, useState } from 'react';
import { Button, Group, Stack } from '@mantine/core';
import { Dialog, TextareaField, TextField } from '@/ui';
import { hasFaults, prepTestFaults, type Faults } from '@/features/staff/placement-content/checks';
import { DialogActions, useSaving } from './saving';
import { createPrepTest, updatePrepTest, type PrepTest, type PrepTestForm as Form } from '@/features/staff/placement-content/api';

const empty: Form = { title: '', time: '', description: '' };

/** Title, time and description of a preparation test; saving keeps the input when it fails. */
export function PrepTestFields({ editing, onSaved, onCancel }: { editing: PrepTest | null; onSaved: (id: string) => void; onCancel?: () => void }) {
  const [form, setForm] = useState<Form>(empty);
  const [faults, setFaults] = useState<Faults<keyof Form>>({});
  const { busy, run } = useSaving();
  useEffect(() => {
    setForm(editing ? { title: editing.title, time: String(editing.time || ''), description: editing.description } : empty);
    setFaults({});
  }, [editing]);
  const set = (k: keyof Form, v: string) => {
    setForm((f) => ({ ...f, [k]: v }));
    setFaults((f) => ({ ...f, [k]: undefined }));
  };
  const save = async () => {
    const found = prepTestFaults(form);
    setFaults(found);
    if (hasFaults(found)) return;
    let made = '';
    const call = async () => {
      if (editing) {
        await updatePrepTest(editing.id, form);
        made = editing.id;
      } else {
        made = await createPrepTest(form);
      }
      return made;
    };
    if (!(await run(call, `Placement preparation ${editing ? 'updated' : 'created'} successfully`))) return;
    onSaved(made);
    if (!editing) setForm(empty);
  };
  return (
    <Stack gap="sm">
      <TextField label="Title" required value={form.title} error={faults.title} onChange={(e) => set('title', e.currentTarget.value)} />
      <TextField label="Time (in minutes)" required type="number" min={1} value={form.time} error={faults.time} onChange={(e) => set('time', e.currentTarget.value)} />
      <TextareaField label="Description" required autosize minRows={3} value={form.description} error={faults.description} onChange={(e) => set('description', e.currentTarget.value)} />
      <Group justify="flex-end">
        {onCancel ? <DialogActions busy={busy} onClose={onCancel} onSave={() => void save()} label={editing ? 'Update' : 'Create'} /> : (
          <Button onClick={() => void save()} loading={busy}>
            Create
          </Button>
        )}
      </Group>
    </Stack>
  );
}

export function PrepTestDialog({ opened, editing, onClose, onSaved }: { opened: boolean; editing: PrepTest | null; onClose: () => void; onSaved: () => void }) {
  return (
    <Dialog opened={opened} onClose={onClose} title={editing ? 'Edit Placement Preparation' : 'Create New Placement Preparation'} size="lg">
      <PrepTestFields
        editing={editing}
        onCancel={onClose}
        onSaved={() => {
          onSaved();
          onClose();
        }}
      />
    </Dialog>
  );
}
