import { useEffect, useState } from 'react';
import { Button, SegmentedControl, Stack, Text } from '@mantine/core';
import { Dialog, TextareaField, TextField } from '@/ui';
import { useToast } from '@/components/Toast';
import { rowActionError, sendWrite, waitingText } from '@/lib/staff/writes';
import { hasFaults, sectionFaults, type Faults } from '@/lib/placement-content/checks';
import { addSection, updateSection, type Section, type SectionForm } from '@/lib/placement-content/api';

const empty: SectionForm = { title: '', description: '', marking: 'NORMAL', negativeMarks: '', source: 'THEORY' };

export function SectionDialog({ placementId, editing, opened, onClose, onSaved }: {
  placementId: string;
  editing: Section | null;
  opened: boolean;
  onClose: () => void;
  onSaved: () => void;
}) {
  const { showToast } = useToast();
  const [form, setForm] = useState<SectionForm>(empty);
  const [faults, setFaults] = useState<Faults<'title' | 'negativeMarks' | 'source'>>({});
  const [busy, setBusy] = useState(false);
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
    setBusy(true);
    try {
      const out = await sendWrite(() => (editing ? updateSection(placementId, editing.id, form) : addSection(placementId, form)));
      showToast(out.status === 'sent' ? 'success' : 'warning', out.status === 'queued' ? waitingText : editing ? 'Section updated successfully' : 'Section added successfully');
      onSaved();
      onClose();
    } catch (e) {
      showToast('error', rowActionError(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title={editing ? 'Edit Section' : 'Add Section'}
      actions={
        <>
          <Button variant="default" onClick={onClose} disabled={busy}>
            Cancel
          </Button>
          <Button onClick={() => void save()} loading={busy}>
            {editing ? 'Update Section' : 'Add Section'}
          </Button>
        </>
      }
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
