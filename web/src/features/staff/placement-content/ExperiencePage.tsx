import { useEffect, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Button, Group, Stack, Text } from '@mantine/core';
import { Dialog, EmptyState, ErrorState, LoadingState, SectionCard, StatusBadge, TextareaField, TextField } from '@/ui';
import { IconPencil, IconPlus } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';
import { difficultyHint, experienceFaults, hasFaults, type Faults } from '@/features/staff/placement-content/checks';
import { createExperience, deleteExperience, fetchExperiences, updateExperience, type Experience } from '@/features/staff/placement-content/catalogue';
import { DeleteAction } from '../rowActions';
import { EntryShell } from './EntryShell';
import { DialogActions, useSaving } from './saving';

function ExperienceDialog({ companyId, editing, opened, onClose, onSaved }: { companyId: string; editing: Experience | null; opened: boolean; onClose: () => void; onSaved: () => void }) {
  const [form, setForm] = useState({ title: '', content: '', difficulty: '' });
  const [faults, setFaults] = useState<Faults<'title' | 'content' | 'difficulty'>>({});
  const { busy, run } = useSaving(onSaved, onClose);
  useEffect(() => {
    if (opened) {
      setForm(editing ? { title: editing.title, content: editing.content, difficulty: String(editing.difficulty || '') } : { title: '', content: '', difficulty: '' });
      setFaults({});
    }
  }, [opened, editing]);
  const set = (k: 'title' | 'content' | 'difficulty', v: string) => {
    setForm((f) => ({ ...f, [k]: v }));
    setFaults((f) => ({ ...f, [k]: undefined }));
  };
  const save = async () => {
    const found = experienceFaults(form);
    setFaults(found);
    if (hasFaults(found)) return;
    const record = { title: form.title, content: form.content, difficulty: Number(form.difficulty) };
    await run(
      () => (editing ? updateExperience(companyId, editing.id, record) : createExperience(companyId, record)),
      editing ? 'Interview experience updated successfully' : 'Interview experience added successfully',
    );
  };
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title={editing ? 'Edit Interview Experience' : 'Add Interview Experience'}
      actions={<DialogActions busy={busy} onClose={onClose} onSave={() => void save()} label="Save" />}
    >
      <Stack gap="sm">
        <TextField label="Title" required value={form.title} error={faults.title} onChange={(e) => set('title', e.currentTarget.value)} />
        <TextareaField label="Content" required autosize minRows={4} value={form.content} error={faults.content} onChange={(e) => set('content', e.currentTarget.value)} />
        <TextField label="Difficulty" required type="number" min={1} max={5} description={difficultyHint} value={form.difficulty} error={faults.difficulty} onChange={(e) => set('difficulty', e.currentTarget.value)} />
      </Stack>
    </Dialog>
  );
}

function Experiences({ companyId, adding, setAdding }: { companyId: string; adding: boolean; setAdding: (v: boolean) => void }) {
  const queryClient = useQueryClient();
  const key = ['staff', 'company', 'experiences', companyId];
  const items = useQuery({ queryKey: key, queryFn: () => fetchExperiences(companyId) });
  const [editing, setEditing] = useState<Experience | null>(null);
  const refresh = () => void queryClient.invalidateQueries({ queryKey: key });
  if (items.isLoading) return <LoadingState label="Loading interview experiences" />;
  if (items.isError) return <ErrorState message={errorText(items.error)} onRetry={() => void items.refetch()} />;
  const list = items.data ?? [];
  return (
    <>
      {list.length === 0 ? (
        <EmptyState title="No interview experiences yet" message="Share how interviews here usually go." />
      ) : (
        <Stack gap="md">
          {list.map((x) => (
            <SectionCard
              key={x.id}
              title={
                <Group gap="xs">
                  <Text fw={600}>{x.title}</Text>
                  <StatusBadge tone="neutral">{`Difficulty ${x.difficulty}/5`}</StatusBadge>
                </Group>
              }
              actions={
                <Group gap={4} wrap="nowrap">
                  <Button size="xs" variant="subtle" leftSection={<IconPencil size={14} />} onClick={() => setEditing(x)}>
                    Edit
                  </Button>
                  <DeleteAction thing="interview experience" successText="Interview experience deleted successfully" onDelete={() => deleteExperience(x.id)} onDone={refresh} />
                </Group>
              }
            >
              <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>{x.content}</Text>
            </SectionCard>
          ))}
        </Stack>
      )}
      <ExperienceDialog companyId={companyId} editing={editing} opened={adding || editing !== null} onClose={() => {
        setAdding(false);
        setEditing(null);
      }} onSaved={refresh} />
    </>
  );
}

export default function ExperiencePage() {
  const [adding, setAdding] = useState(false);
  return (
    <EntryShell
      title="Interview Experiences"
      actions={() => (
        <Button leftSection={<IconPlus size={16} />} onClick={() => setAdding(true)}>
          Add Experience
        </Button>
      )}
    >
      {(id) => <Experiences companyId={id} adding={adding} setAdding={setAdding} />}
    </EntryShell>
  );
}
