// The problem editor: adds a problem, or edits one (query `id`) with "Clone" and "Clone & Delete".
import { useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ActionIcon, Alert, Button, Checkbox, Grid, Group, MultiSelect, SegmentedControl, Stack, Text } from '@mantine/core';
import { ErrorState, LoadingState, Markdown, PageHeader, SectionCard, SelectField, TabSet, TextareaField, TextField, usePageTitle } from '@/ui';
import { IconPlus, IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import {
  customTypeNote, editorLanguages, emptyDraft, fetchTopicTags, languageLabel, paramTypes, problemDraftError, type EditorCase, type ParamType, type ProblemDraft,
} from '@/features/practice';
import { picksInstitute } from '@/features/practice/ProblemListPage';
import { queryText } from '@/features/hackathons/links';
import { useInstituteOptions, useStaffUser } from '../organisation/common';
import { addProblem, bankKeys, createTag, deleteProblem, fetchDraft, updateProblem } from './problemsApi';

const typeOptions = paramTypes.map((t) => ({ value: t, label: t }));

function TagPicker({ value, onChange }: { value: string[]; onChange: (v: string[]) => void }) {
  const { showToast } = useToast();
  const qc = useQueryClient();
  const tags = useQuery({ queryKey: bankKeys.tags, queryFn: () => fetchTopicTags(), staleTime: 5 * 60_000 });
  const [fresh, setFresh] = useState('');
  const [busy, setBusy] = useState(false);
  const add = async () => {
    const name = fresh.trim();
    if (!name) return;
    const known = tags.data?.find((t) => t.tag.trim().toLowerCase() === name.toLowerCase());
    if (known) return showToast('error', 'This tag already exists');
    setBusy(true);
    try {
      const list = await createTag(name);
      const all = list.length ? list : (await qc.fetchQuery({ queryKey: bankKeys.tags, queryFn: () => fetchTopicTags() }));
      qc.setQueryData(bankKeys.tags, all);
      const made = all.find((t) => t.tag.trim().toLowerCase() === name.toLowerCase());
      if (made) onChange([...value, made.id]);
      setFresh('');
    } catch (e) {
      showToast('error', errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Stack gap={6}>
      <MultiSelect label="Tags" required searchable data={(tags.data ?? []).map((t) => ({ value: t.id, label: t.tag }))} value={value} onChange={onChange} placeholder={tags.isError ? 'Could not load tags' : 'Pick tags'} />
      <Group gap="xs" align="flex-end">
        <TextField label="New tag" value={fresh} onChange={(e) => setFresh(e.currentTarget.value)} onKeyDown={(e) => {
          if (e.key !== 'Enter') return;
          e.preventDefault();
          void add();
        }} />
        <Button variant="light" onClick={() => void add()} loading={busy}>
          Add tag
        </Button>
      </Group>
    </Stack>
  );
}

function Editor({ start }: { start: ProblemDraft }) {
  const router = useRouter();
  const user = useStaffUser();
  const role = Number(user.role_id) || 0;
  const ownSchool = Number((user as { school_id?: unknown }).school_id) || null;
  const { showToast } = useToast();
  const qc = useQueryClient();
  const schools = useInstituteOptions(picksInstitute(role));
  const [d, setD] = useState<ProblemDraft>(start);
  const [busy, setBusy] = useState<null | 'save' | 'clone' | 'move'>(null);
  const set = (patch: Partial<ProblemDraft>) => setD((v) => ({ ...v, ...patch }));
  const editing = Boolean(start.id);
  const setCase = (i: number, c: EditorCase) => set({ cases: d.cases.map((x, j) => (j === i ? c : x)) });

  const done = () => {
    void qc.invalidateQueries(bankKeys.all);
    void router.push('/panel/coding_problem');
  };
  const checked = () => {
    const fault = problemDraftError(d);
    if (fault) showToast('error', fault);
    return !fault;
  };
  const save = async () => {
    if (!checked()) return;
    setBusy('save');
    try {
      if (editing) await updateProblem(d, start.tagIds, ownSchool);
      else await addProblem(d, ownSchool);
      showToast('success', editing ? 'Problem updated successfully!' : 'Problem added successfully!');
      done();
    } catch (e) {
      showToast('error', errorText(e));
    } finally {
      setBusy(null);
    }
  };
  const clone = async (thenDelete: boolean) => {
    if (!checked()) return;
    setBusy(thenDelete ? 'move' : 'clone');
    try {
      await addProblem(d, ownSchool);
    } catch (e) {
      setBusy(null);
      return showToast('error', errorText(e));
    }
    if (!thenDelete) {
      setBusy(null);
      showToast('success', 'Problem cloned successfully');
      return done();
    }
    try {
      await deleteProblem(start.id as string);
      showToast('success', 'Problem cloned successfully and original deleted');
    } catch {
      showToast('error', 'Problem cloned successfully but failed to delete original');
    }
    setBusy(null);
    done();
  };

  const hasCustom = d.params.some((p) => p.type === 'Custom');
  return (
    <section className="problem-editor">
      <PageHeader
        title={editing ? 'Edit Problem' : 'Add Problem'}
        actions={
          <Group gap="xs">
            <Button variant="default" onClick={() => void router.push('/panel/coding_problem')}>
              Cancel
            </Button>
            {editing ? (
              <>
                <Button variant="light" onClick={() => void clone(false)} loading={busy === 'clone'} disabled={busy !== null}>
                  Clone
                </Button>
                <Button variant="light" color="orange" onClick={() => void clone(true)} loading={busy === 'move'} disabled={busy !== null}>
                  Clone &amp; Delete
                </Button>
              </>
            ) : null}
            <Button onClick={() => void save()} loading={busy === 'save'} disabled={busy !== null}>
              {editing ? 'Update Problem' : 'Save Problem'}
            </Button>
          </Group>
        }
      />
      <Stack gap="md">
        <SectionCard title="Problem">
          <Grid>
            <Grid.Col span={{ base: 12, md: 6 }}>
              <TextField label="Title" required value={d.name} onChange={(e) => set({ name: e.currentTarget.value })} />
            </Grid.Col>
            {picksInstitute(role) ? (
              <Grid.Col span={{ base: 12, md: 6 }}>
                <SelectField
                  label="Institute"
                  data={[{ value: 'All', label: 'All' }, ...(schools.data ?? [])]}
                  value={d.school || null}
                  onChange={(v) => set({ school: v ?? '' })}
                  placeholder="Your institute"
                  clearable
                />
              </Grid.Col>
            ) : null}
            <Grid.Col span={{ base: 12, sm: 4 }}>
              <SelectField label="Difficulty" required data={['EASY', 'MEDIUM', 'HARD']} value={d.difficulty || null} onChange={(v) => set({ difficulty: v ?? '' })} />
            </Grid.Col>
            <Grid.Col span={{ base: 12, sm: 4 }}>
              <SelectField label="Category" required data={['DSA', 'MYSQL']} value={d.category || null} onChange={(v) => set({ category: v ?? '' })} />
            </Grid.Col>
            <Grid.Col span={{ base: 12, sm: 4 }}>
              <SelectField label="Visibility" required data={['Public', 'Private']} value={d.visibility || null} onChange={(v) => set({ visibility: (v ?? '') as ProblemDraft['visibility'] })} />
            </Grid.Col>
            <Grid.Col span={12}>
              <Checkbox.Group label="Allowed languages" required value={d.languages} onChange={(v) => set({ languages: v })}>
                <Group gap="md" mt={4}>
                  {editorLanguages.map((l) => (
                    <Checkbox key={l} value={l} label={languageLabel(l)} />
                  ))}
                </Group>
              </Checkbox.Group>
            </Grid.Col>
            <Grid.Col span={12}>
              <TagPicker value={d.tagIds} onChange={(v) => set({ tagIds: v })} />
            </Grid.Col>
          </Grid>
        </SectionCard>
        <SectionCard title="Description">
          <TabSet
            tabs={[
              { value: 'write', label: 'Write', content: <TextareaField aria-label="Description" autosize minRows={8} value={d.description} onChange={(e) => set({ description: e.currentTarget.value })} description="Markdown works: **bold**, lists, `code`." /> },
              { value: 'preview', label: 'Preview', content: d.description.trim() ? <Markdown>{d.description}</Markdown> : <Text c="dimmed">Nothing to preview yet.</Text> },
            ]}
          />
        </SectionCard>
        <SectionCard
          title="Parameters"
          actions={
            <Button size="xs" variant="light" leftSection={<IconPlus size={iconSize.inline} />} onClick={() => set({ params: [...d.params, { key: '', type: 'Integer' }] })}>
              Add parameter
            </Button>
          }
        >
          <Stack gap="xs">
            {d.params.map((p, i) => (
              <Group key={i} gap="xs" align="flex-end" wrap="nowrap">
                <TextField label={`Parameter ${i + 1} key`} value={p.key} onChange={(e) => {
                  const key = e.currentTarget.value;
                  set({ params: d.params.map((x, j) => (j === i ? { ...x, key } : x)), cases: d.cases.map((c) => ({ ...c, input: Object.fromEntries(Object.entries(c.input).map(([k, v]) => [k === p.key ? key : k, v])) })) });
                }} />
                <SelectField label={`Parameter ${i + 1} type`} data={typeOptions} value={p.type} allowDeselect={false} onChange={(v) => set({ params: d.params.map((x, j) => (j === i ? { ...x, type: (v ?? 'Integer') as ParamType } : x)) })} />
                <ActionIcon variant="subtle" color="red" aria-label={`Remove parameter ${i + 1}`} onClick={() => set({ params: d.params.filter((_, j) => j !== i) })}>
                  <IconTrash size={iconSize.inline} />
                </ActionIcon>
              </Group>
            ))}
            <SelectField label="Return type" required data={typeOptions} value={d.returnType || null} allowDeselect={false} onChange={(v) => set({ returnType: v ?? '' })} w={220} />
            {hasCustom ? <Alert color="yellow">{customTypeNote}</Alert> : null}
          </Stack>
        </SectionCard>
        <SectionCard
          title="Test cases"
          actions={
            <Button size="xs" variant="light" leftSection={<IconPlus size={iconSize.inline} />} onClick={() => set({ cases: [...d.cases, { input: {}, output: '' }] })}>
              Add test case
            </Button>
          }
        >
          <Stack gap="sm">
            <Text size="sm" c="dimmed">The first two test cases are the ones learners see; all of them judge a submission.</Text>
            {d.cases.map((c, i) => (
              <Group key={i} gap="xs" align="flex-end" role="group" aria-label={`Test case ${i + 1}`}>
                {d.params.map((p, k) => (
                  <TextField key={k} label={`${p.key || `Parameter ${k + 1}`} (${p.type})`} value={c.input[p.key] ?? ''} onChange={(e) => setCase(i, { ...c, input: { ...c.input, [p.key]: e.currentTarget.value } })} />
                ))}
                <TextField label="Output" value={c.output} onChange={(e) => setCase(i, { ...c, output: e.currentTarget.value })} />
                <ActionIcon variant="subtle" color="red" aria-label={`Remove test case ${i + 1}`} onClick={() => set({ cases: d.cases.filter((_, j) => j !== i) })}>
                  <IconTrash size={iconSize.inline} />
                </ActionIcon>
              </Group>
            ))}
            {!d.cases.length ? <Text size="sm">No test cases yet.</Text> : null}
          </Stack>
        </SectionCard>
      </Stack>
    </section>
  );
}

export function ProblemEditorPage() {
  const router = useRouter();
  const id = queryText(router.query.id);
  usePageTitle(id ? 'Edit Problem' : 'Add Problem');
  const stored = useQuery({ queryKey: [...bankKeys.all, 'one', id], queryFn: () => fetchDraft(id), enabled: router.isReady && Boolean(id), retry: false });
  const [fresh] = useState(emptyDraft);
  if (!router.isReady || (id && stored.isLoading)) return <LoadingState label="Loading problem…" />;
  if (id && (stored.isError || !stored.data)) return <ErrorState message={stored.error ? errorText(stored.error) : 'Could not load the problem.'} onRetry={() => void stored.refetch()} />;
  return <Editor key={id || 'new'} start={id ? (stored.data as ProblemDraft) : fresh} />;
}
