import { useEffect, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Button, Group, SimpleGrid, Stack, Text } from '@mantine/core';
import { ErrorState, LoadingState, PageHeader, SectionCard, SelectField, TextareaField, TextField, usePageTitle } from '@/ui';
import { IconArrowLeft, IconDeviceFloppy, IconPencil, IconPlus } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { hasFaults, interviewFaults, type Faults } from '@/features/staff/placement-content/checks';
import {
  addInterviewQuestion, createInterviewSet, deleteInterviewQuestion, fetchInterviewSet, interviewSetsKey, updateInterviewQuestion, updateInterviewSet, type InterviewForm,
} from '@/features/staff/placement-content/interviews';
import { DeleteAction } from '../rowActions';
import { interviewPaths } from './paths';
import { useSaving } from './saving';

const one = (v: string | string[] | undefined) => ((Array.isArray(v) ? v[0] : v) ?? '').trim();
const empty: InterviewForm = { name: '', description: '', difficulty: '', type: '' };
export const saveFirstText = 'Please save the interview first';

function QuestionRow({ index, text, onSave, onDelete }: { index: number; text: string; onSave: (t: string) => Promise<boolean>; onDelete: () => Promise<unknown> }) {
  const [editing, setEditing] = useState(false);
  const [value, setValue] = useState(text);
  const [busy, setBusy] = useState(false);
  useEffect(() => setValue(text), [text]);
  return (
    <Group justify="space-between" wrap="nowrap" align="flex-start">
      {editing ? (
        <TextareaField aria-label={`Question ${index}`} autosize minRows={1} value={value} onChange={(e) => setValue(e.currentTarget.value)} style={{ flex: 1 }} />
      ) : (
        <Text size="sm">{`${index}. ${text}`}</Text>
      )}
      <Group gap={4} wrap="nowrap">
        {editing ? (
          <Button size="xs" loading={busy} onClick={async () => {
            setBusy(true);
            (await onSave(value)) && setEditing(false);
            setBusy(false);
          }}>
            Save
          </Button>
        ) : (
          <Button size="xs" variant="subtle" leftSection={<IconPencil size={14} />} onClick={() => setEditing(true)}>
            Edit
          </Button>
        )}
        <DeleteAction thing="question" successText="Question deleted successfully" onDelete={onDelete} />
      </Group>
    </Group>
  );
}

export default function InterviewSetPage() {
  const router = useRouter();
  const id = one(router.query.id);
  const { showToast } = useToast();
  const queryClient = useQueryClient();
  const set = useQuery({ queryKey: ['staff', 'ai-interview', 'set', id], queryFn: () => fetchInterviewSet(id), enabled: router.isReady && Boolean(id) });
  usePageTitle(id ? 'Edit AI Interview' : 'Create AI Interview');
  const [form, setForm] = useState<InterviewForm>(empty);
  const [faults, setFaults] = useState<Faults<keyof InterviewForm>>({});
  const [busy, setBusy] = useState(false);
  const [question, setQuestion] = useState('');
  const [adding, setAdding] = useState(false);
  useEffect(() => {
    const s = set.data;
    if (s) setForm({ name: s.name, description: s.description, difficulty: s.difficulty, type: s.type });
  }, [set.data]);
  const change = (k: keyof InterviewForm, v: string) => {
    setForm((f) => ({ ...f, [k]: v }));
    setFaults((f) => ({ ...f, [k]: undefined }));
  };
  const refresh = () => void queryClient.invalidateQueries({ queryKey: ['staff', 'ai-interview'] });
  const saving = useSaving(refresh);

  const save = async () => {
    const found = interviewFaults(form);
    setFaults(found);
    if (hasFaults(found)) return;
    setBusy(true);
    try {
      const out = await sendWrite(() => (id ? updateInterviewSet(id, form).then(() => id) : createInterviewSet(form)));
      if (out.status === 'queued') return showToast('warning', waitingText);
      showToast('success', id ? 'Interview updated successfully' : 'Interview created successfully');
      void queryClient.invalidateQueries({ queryKey: interviewSetsKey });
      if (!id && out.data) void router.replace(interviewPaths.view(out.data));
      else refresh();
    } catch (e) {
      showToast('error', rowActionError(e));
    } finally {
      setBusy(false);
    }
  };

  const write = (call: () => Promise<unknown>, done: string) => saving.run(call, done);
  const add = async () => {
    if (!id) return showToast('error', saveFirstText);
    if (!question.trim()) return showToast('error', 'Question text cannot be empty');
    setAdding(true);
    if (await write(() => addInterviewQuestion(id, question), 'Question added successfully')) setQuestion('');
    setAdding(false);
  };
  const edit = async (qid: string, t: string) => {
    if (!t.trim()) {
      showToast('error', 'Question text cannot be empty');
      return false;
    }
    return write(() => updateInterviewQuestion(qid, t), 'Question updated successfully');
  };

  if (id && set.isLoading) return <LoadingState label="Loading interview" />;
  if (id && set.isError) return <ErrorState message={errorText(set.error)} onRetry={() => void set.refetch()} />;
  const questions = set.data?.questions ?? [];
  return (
    <>
      <PageHeader
        title={id ? 'Edit AI Interview' : 'Create AI Interview'}
        actions={
          <Button variant="default" leftSection={<IconArrowLeft size={16} />} onClick={() => void router.push(interviewPaths.list)}>
            Go Back
          </Button>
        }
      />
      <Stack gap="md">
        <SectionCard title="Details">
          <Stack gap="sm">
            <TextField label="Interview name" required value={form.name} error={faults.name} onChange={(e) => change('name', e.currentTarget.value)} />
            <TextareaField label="Description" required autosize minRows={3} value={form.description} error={faults.description} onChange={(e) => change('description', e.currentTarget.value)} />
            <SimpleGrid cols={{ base: 1, sm: 2 }}>
              <SelectField label="Difficulty" required data={['EASY', 'MEDIUM', 'HARD']} value={form.difficulty || null} error={faults.difficulty} onChange={(v) => change('difficulty', v ?? '')} />
              <SelectField label="Interview type" required data={['TECHNICAL', 'BEHAVIORAL']} value={form.type || null} error={faults.type} onChange={(v) => change('type', v ?? '')} />
            </SimpleGrid>
            <Group justify="flex-end">
              <Button leftSection={<IconDeviceFloppy size={16} />} loading={busy} onClick={() => void save()}>
                {id ? 'Update Interview' : 'Save Interview'}
              </Button>
            </Group>
          </Stack>
        </SectionCard>
        <SectionCard title="Questions">
          <Stack gap="sm">
            {questions.length === 0 ? <Text size="sm" c="dimmed">No questions yet.</Text> : null}
            {questions.map((q, i) => (
              <QuestionRow key={q.id} index={i + 1} text={q.question} onSave={(t) => edit(q.id, t)} onDelete={() => deleteInterviewQuestion(id, q.id).then(refresh)} />
            ))}
            <TextareaField label="New question" placeholder="Type the question the interviewer asks" autosize minRows={2} value={question} onChange={(e) => setQuestion(e.currentTarget.value)} />
            <Group justify="flex-end">
              <Button variant="light" leftSection={<IconPlus size={16} />} loading={adding} onClick={() => void add()}>
                Add Question
              </Button>
            </Group>
          </Stack>
        </SectionCard>
      </Stack>
    </>
  );
}
