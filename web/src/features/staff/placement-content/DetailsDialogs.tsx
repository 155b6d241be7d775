// The forms of an entry's structure: rounds, sub-categories, topics and topic tests.
import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { MultiSelect, Pagination, Radio, SimpleGrid, Stack, Text } from '@mantine/core';
import { CheckboxField, Dialog, SelectField, TextareaField, TextField } from '@/ui';
import { DialogActions, useSaving } from './saving';
import { hasFaults, roundFaults, type Faults } from '@/features/staff/placement-content/checks';
import {
  attachmentInterviews, attachmentPrepTests, createAttachment, createRound, createSub, createTopic, interviewTags, roundTypes, testTags, updateRound,
  type Round, type RoundForm, type SubForm, type Topic,
} from '@/features/staff/placement-content/catalogue';

export const notLinkedRoundText = "Round created, but it couldn't be linked to the previous round.";
const difficulties = ['EASY', 'MEDIUM', 'HARD'];

export function RoundDialog({ companyId, last, editing, opened, onClose, onSaved }: {
  companyId: string;
  last: Round | null;
  editing: Round | null;
  opened: boolean;
  onClose: () => void;
  onSaved: () => void;
}) {
  const empty: RoundForm = { name: '', info: '', types: [], time: '', negative: false };
  const [form, setForm] = useState<RoundForm>(empty);
  const [faults, setFaults] = useState<Faults<'name' | 'info' | 'types' | 'time'>>({});
  const { busy, run } = useSaving(onSaved, onClose);
  useEffect(() => {
    if (opened) {
      setForm(editing ? { name: editing.name, info: editing.info, types: editing.types, time: String(editing.time || ''), negative: editing.negative } : empty);
      setFaults({});
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [opened, editing]);
  const set = <K extends keyof RoundForm>(k: K, v: RoundForm[K]) => {
    setForm((f) => ({ ...f, [k]: v }));
    setFaults((f) => ({ ...f, [k]: undefined }));
  };
  const save = () => {
    const found = roundFaults(form);
    setFaults(found);
    if (hasFaults(found)) return;
    if (editing) void run(() => updateRound(companyId, editing.id, form), 'Round updated successfully');
    else
      void run(
        () => createRound(companyId, last, form),
        (d) => ((d as { linked: boolean }).linked ? { tone: 'success', text: 'Round created successfully' } : { tone: 'warning', text: notLinkedRoundText }),
      );
  };
  return (
    <Dialog opened={opened} onClose={onClose} title={editing ? 'Edit Round' : 'Create New Round'} actions={<DialogActions busy={busy} onClose={onClose} onSave={save} label={editing ? 'Update Round' : 'Create Round'} />}>
      <Stack gap="sm">
        <TextField label="Round name" required value={form.name} error={faults.name} onChange={(e) => set('name', e.currentTarget.value)} />
        <TextareaField label="Round information" required autosize minRows={2} value={form.info} error={faults.info} onChange={(e) => set('info', e.currentTarget.value)} />
        <MultiSelect label="Round types" required data={[...roundTypes]} value={form.types} error={faults.types} onChange={(v) => set('types', v)} />
        <TextField label="Time duration (in minutes)" required type="number" min={1} value={form.time} error={faults.time} onChange={(e) => set('time', e.currentTarget.value)} />
        <CheckboxField label="Negative marking" checked={form.negative} onChange={(e) => set('negative', e.currentTarget.checked)} />
      </Stack>
    </Dialog>
  );
}

export function SubDialog({ companyId, round, opened, onClose, onSaved }: { companyId: string; round: Round | null; opened: boolean; onClose: () => void; onSaved: () => void }) {
  const empty: SubForm = { name: '', description: '', range: '', time: '', difficulty: '' };
  const [form, setForm] = useState<SubForm>(empty);
  const [faults, setFaults] = useState<Faults<'name' | 'range' | 'time'>>({});
  const { busy, run } = useSaving(onSaved, onClose);
  useEffect(() => {
    if (opened) {
      setForm(empty);
      setFaults({});
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [opened]);
  const set = (k: keyof SubForm, v: string) => {
    setForm((f) => ({ ...f, [k]: v }));
    setFaults((f) => ({ ...f, [k]: undefined }));
  };
  const save = () => {
    const found: Faults<'name' | 'range' | 'time'> = {};
    if (!form.name.trim()) found.name = 'Sub-category name is required';
    if (!form.range.trim()) found.range = 'Questions range is required';
    if (!form.time.trim()) found.time = 'Total time is required';
    setFaults(found);
    if (hasFaults(found) || !round) return;
    void run(() => createSub(companyId, round, form), 'Sub-category created successfully');
  };
  return (
    <Dialog opened={opened} onClose={onClose} title="Add Sub-category" actions={<DialogActions busy={busy} onClose={onClose} onSave={save} label="Add Sub-category" />}>
      <Stack gap="sm">
        <TextField label="Sub-category name" required value={form.name} error={faults.name} onChange={(e) => set('name', e.currentTarget.value)} />
        <TextareaField label="Description" autosize minRows={2} value={form.description} onChange={(e) => set('description', e.currentTarget.value)} />
        <SimpleGrid cols={2}>
          <TextField label="Questions range" required placeholder="10-15" value={form.range} error={faults.range} onChange={(e) => set('range', e.currentTarget.value)} />
          <TextField label="Total time (in minutes)" required type="number" min={1} value={form.time} error={faults.time} onChange={(e) => set('time', e.currentTarget.value)} />
        </SimpleGrid>
        <SelectField label="Difficulty" data={difficulties} value={form.difficulty || null} onChange={(v) => set('difficulty', v ?? '')} />
        {round && round.subs.length === 0 ? <Text size="xs" c="dimmed">The round&apos;s topics move under this first sub-category.</Text> : null}
      </Stack>
    </Dialog>
  );
}

export function TopicDialog({ round, topics, opened, onClose, onSaved }: { round: Round | null; topics: Topic[]; opened: boolean; onClose: () => void; onSaved: () => void }) {
  const [name, setName] = useState('');
  const [roundType, setRoundType] = useState('');
  const [sub, setSub] = useState<string | null>(null);
  const [faults, setFaults] = useState<Faults<'name' | 'roundType'>>({});
  const { busy, run } = useSaving(onSaved, onClose);
  useEffect(() => {
    if (opened) {
      setName('');
      setRoundType('');
      setSub(round?.subs[0]?.id ?? null);
      setFaults({});
    }
  }, [opened, round]);
  const save = () => {
    const found: Faults<'name' | 'roundType'> = {};
    if (!name.trim()) found.name = 'Topic name is required';
    if (!roundType) found.roundType = 'Round type is required';
    setFaults(found);
    if (hasFaults(found) || !round) return;
    const place = topics.filter((t) => (sub ? t.subId === sub : !t.subId));
    const last = place.find((t) => !t.nextId || !place.some((x) => x.id === t.nextId)) ?? null;
    void run(
      () => createTopic(round.id, sub, last, { name, roundType }),
      (d) => ((d as { linked: boolean }).linked ? { tone: 'success', text: 'Topic created successfully' } : { tone: 'warning', text: 'Topic created but linking failed' }),
    );
  };
  return (
    <Dialog opened={opened} onClose={onClose} title="Add Topic" actions={<DialogActions busy={busy} onClose={onClose} onSave={save} label="Add Topic" />}>
      <Stack gap="sm">
        <TextField label="Topic name" required value={name} error={faults.name} onChange={(e) => {
          setName(e.currentTarget.value);
          setFaults((f) => ({ ...f, name: undefined }));
        }} />
        <SelectField label="Round type" required data={round?.types.length ? round.types : [...roundTypes]} value={roundType || null} error={faults.roundType} onChange={(v) => {
          setRoundType(v ?? '');
          setFaults((f) => ({ ...f, roundType: undefined }));
        }} />
        {round?.subs.length ? (
          <>
            <SelectField label="Sub-category" data={round.subs.map((s) => ({ value: s.id, label: s.name }))} value={sub} onChange={setSub} clearable />
            <Text size="xs" c="dimmed">{sub ? 'This topic will be attached to the selected subcategory.' : 'This topic will be directly attached to the round.'}</Text>
          </>
        ) : (
          <Text size="xs" c="dimmed">This topic will be directly attached to the round.</Text>
        )}
      </Stack>
    </Dialog>
  );
}

function PrepTestPicker({ value, onChange, error }: { value: string; onChange: (id: string) => void; error?: string }) {
  const [page, setPage] = useState(1);
  const [search, setSearch] = useState('');
  const tests = useQuery({ queryKey: ['staff', 'company', 'prep-picker', page, search], queryFn: () => attachmentPrepTests(page, search) });
  return (
    <Stack gap={4}>
      <TextField label="Placement preparation" placeholder="Search by title" value={search} onChange={(e) => {
        setSearch(e.currentTarget.value);
        setPage(1);
      }} error={error} />
      <Radio.Group value={value} onChange={onChange} aria-label="Placement preparation">
        <Stack gap={4}>
          {(tests.data?.rows ?? []).map((t) => (
            <Radio key={t.id} value={t.id} label={t.name} />
          ))}
        </Stack>
      </Radio.Group>
      {(tests.data?.total ?? 0) > 5 ? <Pagination size="sm" total={Math.ceil((tests.data?.total ?? 0) / 5)} value={page} onChange={setPage} /> : null}
    </Stack>
  );
}

export function AttachmentDialog({ topic, opened, onClose, onSaved }: { topic: Topic | null; opened: boolean; onClose: () => void; onSaved: () => void }) {
  const [name, setName] = useState('');
  const [roundType, setRoundType] = useState('');
  const [difficulty, setDifficulty] = useState('');
  const [tag, setTag] = useState('');
  const [linked, setLinked] = useState('');
  const [faults, setFaults] = useState<Faults<'name' | 'tag' | 'linked'>>({});
  const { busy, run } = useSaving(onSaved, onClose);
  const interview = roundType === 'INTERVIEW';
  const interviews = useQuery({ queryKey: ['staff', 'company', 'interview-picker'], queryFn: attachmentInterviews, enabled: opened && interview });
  useEffect(() => {
    if (opened) {
      setName('');
      setRoundType(topic?.roundType || 'MCQ');
      setDifficulty('');
      setTag('');
      setLinked('');
      setFaults({});
    }
  }, [opened, topic]);
  const save = () => {
    const found: Faults<'name' | 'tag' | 'linked'> = {};
    if (!name.trim()) found.name = 'Attachment name is required';
    if (!tag) found.tag = 'Please select a tag';
    if (!linked) found.linked = interview ? 'Please select an AI interview' : 'Please select a placement prep';
    setFaults(found);
    if (hasFaults(found) || !topic) return;
    void run(() => createAttachment(topic.id, { name, roundType, difficulty, tag, linkedId: linked }), 'Test added successfully');
  };
  return (
    <Dialog opened={opened} onClose={onClose} title="Add Test" size="lg" actions={<DialogActions busy={busy} onClose={onClose} onSave={save} label="Add Test" />}>
      <Stack gap="sm">
        <TextField label="Attachment name" required value={name} error={faults.name} onChange={(e) => setName(e.currentTarget.value)} />
        <SimpleGrid cols={3}>
          <SelectField label="Round type" data={[...roundTypes]} value={roundType} onChange={(v) => {
            setRoundType(v ?? 'MCQ');
            setTag('');
            setLinked('');
          }} allowDeselect={false} />
          <SelectField label="Difficulty" data={difficulties} value={difficulty || null} onChange={(v) => setDifficulty(v ?? '')} />
          <SelectField label="Tag" required data={interview ? [...interviewTags] : [...testTags]} value={tag || null} error={faults.tag} onChange={(v) => setTag(v ?? '')} />
        </SimpleGrid>
        {interview ? (
          <SelectField label="AI interview" required searchable data={(interviews.data ?? []).map((i) => ({ value: i.id, label: i.name }))} value={linked || null} error={faults.linked} onChange={(v) => setLinked(v ?? '')} />
        ) : (
          <PrepTestPicker value={linked} onChange={setLinked} error={faults.linked} />
        )}
      </Stack>
    </Dialog>
  );
}
