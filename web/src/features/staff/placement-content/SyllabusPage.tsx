import { useEffect, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Button, Group, Stack, Text } from '@mantine/core';
import { Dialog, EmptyState, ErrorState, LoadingState, SectionCard, SelectField, TextareaField, TextField } from '@/ui';
import { IconPencil, IconPlus } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';
import { syllabusFault } from '@/features/staff/placement-content/checks';
import { createSyllabus, deleteSyllabus, fetchRounds, fetchSyllabus, updateSyllabus, type Round, type SyllabusItem } from '@/features/staff/placement-content/catalogue';
import { DeleteAction } from '../rowActions';
import { EntryShell } from './EntryShell';
import { DialogActions, useSaving } from './saving';

function SyllabusDialog({ companyId, rounds, editing, opened, onClose, onSaved }: { companyId: string; rounds: Round[]; editing: SyllabusItem | null; opened: boolean; onClose: () => void; onSaved: () => void }) {
  const [form, setForm] = useState({ roundId: '', section: '', content: '' });
  const [faults, setFaults] = useState<{ roundId?: string; section?: string; content?: string }>({});
  const { busy, run } = useSaving(onSaved, onClose);
  useEffect(() => {
    if (opened) {
      setForm(editing ? { roundId: editing.roundId, section: editing.section, content: editing.content } : { roundId: '', section: '', content: '' });
      setFaults({});
    }
  }, [opened, editing]);
  const save = async () => {
    const found = { roundId: form.roundId ? undefined : 'Round is required', section: form.section.trim() ? undefined : 'Section is required', content: syllabusFault('Content', form.content) ?? undefined };
    setFaults(found);
    if (Object.values(found).some(Boolean)) return;
    await run(() => (editing ? updateSyllabus(companyId, editing.id, form) : createSyllabus(companyId, form)), editing ? 'Syllabus updated successfully' : 'Syllabus created successfully');
  };
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title={editing ? 'Update Syllabus' : 'Create Syllabus'}
      actions={<DialogActions busy={busy} onClose={onClose} onSave={() => void save()} label={editing ? 'Update Syllabus' : 'Create Syllabus'} />}
    >
      <Stack gap="sm">
        <SelectField label="Round" required data={rounds.map((r) => ({ value: r.id, label: r.name }))} value={form.roundId || null} error={faults.roundId} onChange={(v) => setForm((f) => ({ ...f, roundId: v ?? '' }))} />
        <TextField label="Section" required value={form.section} error={faults.section} onChange={(e) => setForm((f) => ({ ...f, section: e.currentTarget.value }))} />
        <TextareaField label="Content" required autosize minRows={3} value={form.content} error={faults.content} onChange={(e) => setForm((f) => ({ ...f, content: e.currentTarget.value }))} />
      </Stack>
    </Dialog>
  );
}

function Syllabus({ companyId, adding, setAdding }: { companyId: string; adding: boolean; setAdding: (v: boolean) => void }) {
  const queryClient = useQueryClient();
  const items = useQuery({ queryKey: ['staff', 'company', 'syllabus', companyId], queryFn: () => fetchSyllabus(companyId) });
  const rounds = useQuery({ queryKey: ['staff', 'company', 'rounds', companyId], queryFn: () => fetchRounds(companyId) });
  const [editing, setEditing] = useState<SyllabusItem | null>(null);
  const refresh = () => void queryClient.invalidateQueries({ queryKey: ['staff', 'company', 'syllabus', companyId] });
  const roundList = rounds.data ?? [];
  if (items.isLoading) return <LoadingState label="Loading syllabus" />;
  if (items.isError) return <ErrorState message={errorText(items.error)} onRetry={() => void items.refetch()} />;
  const list = items.data ?? [];
  const groups = [...roundList.map((r) => ({ id: r.id, name: r.name })), { id: '', name: 'Other' }]
    .map((g) => ({ ...g, items: list.filter((i) => (g.id ? i.roundId === g.id : !roundList.some((r) => r.id === i.roundId))) }))
    .filter((g) => g.items.length);
  return (
    <>
      {list.length === 0 ? (
        <EmptyState title="No syllabus yet" message="Add what each round and section covers." />
      ) : (
        <Stack gap="md">
          {groups.map((g) => (
            <SectionCard key={g.id || 'other'} title={g.name}>
              <Stack gap="xs">
                {g.items.map((i) => (
                  <Group key={i.id} justify="space-between" wrap="nowrap" align="flex-start">
                    <div>
                      <Text size="sm" fw={600}>{i.section}</Text>
                      <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>{i.content}</Text>
                    </div>
                    <Group gap={4} wrap="nowrap">
                      <Button size="xs" variant="subtle" leftSection={<IconPencil size={14} />} onClick={() => setEditing(i)}>
                        Edit
                      </Button>
                      <DeleteAction thing="syllabus item" successText="Syllabus deleted successfully" onDelete={() => deleteSyllabus(i.id)} onDone={refresh} />
                    </Group>
                  </Group>
                ))}
              </Stack>
            </SectionCard>
          ))}
        </Stack>
      )}
      <SyllabusDialog companyId={companyId} rounds={roundList} editing={editing} opened={adding || editing !== null} onClose={() => {
        setAdding(false);
        setEditing(null);
      }} onSaved={refresh} />
    </>
  );
}

export default function SyllabusPage() {
  const [adding, setAdding] = useState(false);
  return (
    <EntryShell
      title="Syllabus"
      description="What each round and section covers."
      actions={() => (
        <Button leftSection={<IconPlus size={16} />} onClick={() => setAdding(true)}>
          Create Syllabus
        </Button>
      )}
    >
      {(id) => <Syllabus companyId={id} adding={adding} setAdding={setAdding} />}
    </EntryShell>
  );
}
