import { useEffect, useState } from 'react';
import { Image, SimpleGrid, Stack } from '@mantine/core';
import { Dialog, SelectField, TextField } from '@/ui';
import { httpUrl } from '@/lib/httpUrl';
import type { Kind } from '@/features/placement/catalogue';
import { entryFaults, hasFaults, type EntryField, type Faults } from '@/features/staff/placement-content/checks';
import { createEntry, kindLabel, updateEntry, type EntryForm, type StaffEntry } from '@/features/staff/placement-content/catalogue';
import { DialogActions, useSaving } from './saving';

const empty: EntryForm = { name: '', type: '', image: '', minSalary: '', maxSalary: '', difficulty: '', openings: '', applied: '' };

export function EntryDialog({ kind, types, editing, opened, onClose, onSaved }: {
  kind: Kind;
  types: { id: string; name: string }[];
  editing: StaffEntry | null;
  opened: boolean;
  onClose: () => void;
  onSaved: () => void;
}) {
  const label = kindLabel[kind];
  const [form, setForm] = useState<EntryForm>(empty);
  const [faults, setFaults] = useState<Faults<EntryField>>({});
  const { busy, run } = useSaving(onSaved, onClose);
  useEffect(() => {
    if (!opened) return;
    setForm(editing ? { name: editing.name, type: editing.typeId, image: editing.image, minSalary: editing.minSalary, maxSalary: editing.maxSalary, difficulty: editing.difficulty, openings: editing.openings, applied: editing.applied } : empty);
    setFaults({});
  }, [opened, editing]);
  const set = (k: keyof EntryForm, v: string) => {
    setForm((f) => ({ ...f, [k]: v }));
    setFaults((f) => ({ ...f, [k]: undefined }));
  };
  const save = async () => {
    const found = entryFaults(label, form);
    setFaults(found);
    if (hasFaults(found)) return;
    await run(() => (editing ? updateEntry(editing.id, kind, form) : createEntry(kind, form)), `${label} ${editing ? 'updated' : 'created'} successfully`);
  };
  const preview = httpUrl(form.image);
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title={editing ? `Edit ${label}` : `Create New ${label}`}
      size="lg"
      actions={<DialogActions busy={busy} onClose={onClose} onSave={() => void save()} label={editing ? 'Update' : 'Create'} />}
    >
      <Stack gap="sm">
        <TextField label={`${label} name`} required value={form.name} error={faults.name} onChange={(e) => set('name', e.currentTarget.value)} />
        <SelectField label={`${label} type`} required data={types.map((t) => ({ value: t.id, label: t.name }))} value={form.type || null} error={faults.type} onChange={(v) => set('type', v ?? '')} />
        <TextField label="Image address" placeholder="https://…" value={form.image} error={faults.image} onChange={(e) => set('image', e.currentTarget.value)} />
        {preview ? <Image src={preview} alt={`${label} image`} h={64} w="auto" fit="contain" /> : null}
        <SimpleGrid cols={2}>
          <TextField label="Minimum salary (LPA)" type="number" min={0} value={form.minSalary} error={faults.minSalary} onChange={(e) => set('minSalary', e.currentTarget.value)} />
          <TextField label="Maximum salary (LPA)" type="number" min={0} value={form.maxSalary} error={faults.maxSalary} onChange={(e) => set('maxSalary', e.currentTarget.value)} />
          <SelectField label="Difficulty" required data={['EASY', 'MEDIUM', 'HARD']} value={form.difficulty || null} error={faults.difficulty} onChange={(v) => set('difficulty', v ?? '')} />
          <TextField label="Job openings" type="number" min={0} value={form.openings} error={faults.openings} onChange={(e) => set('openings', e.currentTarget.value)} />
          <TextField label="Candidates applied" type="number" min={0} value={form.applied} error={faults.applied} onChange={(e) => set('applied', e.currentTarget.value)} />
        </SimpleGrid>
      </Stack>
    </Dialog>
  );
}
