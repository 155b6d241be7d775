import { useEffect, useState } from 'react';
import { SegmentedControl, Stack, Text } from '@mantine/core';
import { Dialog, TextareaField, TextField } from '@/ui';
import { hasFaults, sectionFaults, type Faults } from '@/features/staff/placement-content/checks';
import { DialogActions, useSaving } from './saving';
import { addSection, updateSection, type Section, type SectionForm } from '@/features/staff/placement-content/api';

const empty: SectionForm = { title: '', description: '', marking: 'NORMAL', negativeMarks: '', source: 'THEORY' };

export function SectionDialog({ placementId, editing, opened, onClose, onSaved }: {
  placementId: string;
  editing: Section | null;
  opened: boolean;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [form, setForm] = useState<SectionForm>(empty);
  const [faults, setFaults] = useState<Faults<'title' | 'negativeMarks' | 'source'>>({});
  const { busy, run } = useSaving(onSaved, onClose);
  useEffect(() => {
    if (!opened) return;
    setForm(editing ? { title: editing.title, description: editing.description, marking: editing.marking, negativeMarks: editing.negativeMarks ? String(editing.negativeMarks) : '', source: editing.source } : empty);
    setFaults({});
  }, [opened, editing]);
  const set = <K extends keyof SectionForm>(k: K, v: SectionForm[K]) => {
    setForm((f) => ({ ...f, [k]: v }));
    setFaults((f) => ({ ...f, [k]: undefined }));
  };
  const save = async () => {
    const found = sectionFaults(form);
    setFaults(found);
    if (hasFaults(found)) return;
    await run(() => (editing ? updateSection(placementId, editing.id, form) : addSection(placementId, form)), editing ? 'Section updated successfully' : 'Section added successfully');
  };
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title={editing ? 'Edit Section' : 'Add Section'}
      actions={<DialogActions busy={busy} onClose={onClose} onSave={() => void save()} label={editing ? 'Update Section' : 'Add Section'} />}
    >
      <Stack gap="sm">
        <TextField label="Section title" required value={form.title} error={faults.title} onChange={(e) => set('title', e.currentTarget.value)} />
        <TextareaField label="Description" autosize minRows={2} value={form.description} onChange={(e) => set('description', e.currentTarget.value)} />
        <Stack gap={4}>
          <Text size="sm" fw={500} id="marking-label">
            Marking type
          </Text>
          <SegmentedControl aria-labelledby="marking-label" data={['NORMAL', 'NEGATIVE']} value={form.marking} onChange={(v) => set('marking', v as SectionForm['marking'])} />
        </Stack>
        {form.marking === 'NEGATIVE' ? (
          <TextField label="Negative Marks" required type="number" min={0} step="0.25" value={form.negativeMarks} error={faults.negativeMarks} onChange={(e) => set('negativeMarks', e.currentTarget.value)} />
        ) : null}
        <Stack gap={4}>
          <Text size="sm" fw={500} id="source-label">
            Question source
          </Text>
          <SegmentedControl aria-labelledby="source-label" data={['THEORY', 'CODE']} value={form.source} onChange={(v) => set('source', v as SectionForm['source'])} disabled={Boolean(editing?.questionIds.length)} />
        </Stack>
      </Stack>
    </Dialog>
  );
}
