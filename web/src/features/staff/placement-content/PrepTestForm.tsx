import { useEffect, useState } from 'react';
import { Button, Group, Stack } from '@mantine/core';
import { Dialog, TextareaField, TextField } from '@/ui';
import { useToast } from '@/components/Toast';
import { rowActionError, sendWrite, waitingText } from '@/lib/staff/writes';
import { hasFaults, prepTestFaults, type Faults } from '@/lib/placement-content/checks';
import { createPrepTest, updatePrepTest, type PrepTest, type PrepTestForm as Form } from '@/lib/placement-content/api';

const empty: Form = { title: '', time: '', description: '' };

/** Title, time and description of a preparation test; saving keeps the input when it fails. */
export function PrepTestFields({ editing, onSaved, onCancel }: { editing: PrepTest | null; onSaved: (id: string) => void; onCancel?: () => void }) {
  const { showToast } = useToast();
  const [form, setForm] = useState<Form>(empty);
  const [faults, setFaults] = useState<Faults<keyof Form>>({});
  const [busy, setBusy] = useState(false);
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
    setBusy(true);
    try {
      const out = await sendWrite(() => (editing ? updatePrepTest(editing.id, form).then(() => editing.id) : createPrepTest(form)));
      if (out.status === 'queued') showToast('warning', waitingText);
      else showToast('success', `Placement preparation ${editing ? 'updated' : 'created'} successfully`);
      onSaved(out.status === 'sent' ? out.data : '');
      if (!editing) setForm(empty);
    } catch (e) {
      showToast('error', rowActionError(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Stack gap="sm">
      <TextField label="Title" required value={form.title} error={faults.title} onChange={(e) => set('title', e.currentTarget.value)} />
      <TextField label="Time (in minutes)" required type="number" min={1} value={form.time} error={faults.time} onChange={(e) => set('time', e.currentTarget.value)} />
      <TextareaField label="Description" required autosize minRows={3} value={form.description} error={faults.description} onChange={(e) => set('description', e.currentTarget.value)} />
      <Group justify="flex-end">
        {onCancel ? (
          <Button variant="default" onClick={onCancel} disabled={busy}>
            Cancel
          </Button>
        ) : null}
        <Button onClick={() => void save()} loading={busy}>
          {editing ? 'Update' : 'Create'}
        </Button>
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
