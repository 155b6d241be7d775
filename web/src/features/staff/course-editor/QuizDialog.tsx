// A quiz's details, and its question editor.
import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { ActionIcon, Alert, Button, Checkbox, Group, Stack, Text } from '@mantine/core';
import { ConfirmDialog, Dialog, EmptyState, ErrorState, LoadingState, SectionCard, SelectField, TextareaField, TextField } from '@/ui';
import { IconPencil, IconPlus, IconTrash, IconX, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import type { TreeNode } from '@/features/courses/records';
import { checkQuestion, checkQuiz, maxOptions, savedOptions, type QuestionProblems } from '@/features/staff/course-editor/checks';
import {
  addQuestion, createLesson, fetchQuestions, removeQuestion, reorderQuestions, saveQuestion, updateLesson, type Question,
} from '@/features/staff/course-editor/api';
import { contentIdOf } from './LessonDialog';
import { FormDialog } from '../FormDialog';
import { QuestionImporter } from './QuestionImporters';
import { IconAction, MoveButtons, useWrite } from './shared';

const str = (v: unknown) => (v === undefined || v === null ? '' : String(v));

export const emptyQuizText =
  'Students cannot attempt a quiz with no questions, and it shows in the curriculum as an empty lesson. Add at least one.';
export const newVersionText = 'Saving replaces this question with a new version. Results already recorded keep the wording those students saw.';

export function QuizDialog({ courseId, sections, node, sectionId, onClose, onSaved, onQuestions }: {
  courseId: string;
  sections: TreeNode[];
  node: TreeNode | null;
  sectionId: string | null;
  onClose: () => void;
  onSaved: () => void;
  onQuestions: (node: TreeNode) => void;
}) {
  const write = useWrite();
  const seconds = Number(node?.content?.duration_seconds ?? 0);
  const [title, setTitle] = useState(str(node?.title));
  const [section, setSection] = useState<string | null>(sectionId);
  const [minutes, setMinutes] = useState(seconds > 0 ? String(Math.round(seconds / 60)) : '');
  const [problem, setProblem] = useState<ReturnType<typeof checkQuiz>>(null);
  const [busy, setBusy] = useState(false);
  const err = (f: string) => (problem?.field === f ? problem.message : undefined);
  const [start] = useState(() => JSON.stringify([title, section, minutes]));
  const dirty = JSON.stringify([title, section, minutes]) !== start;

  const save = async () => {
    const found = checkQuiz({ title, sectionId: section, hasSections: sections.length > 0, minutes });
    setProblem(found);
    if (found || !section) return;
    const content = { type: 'quiz' as const, duration_seconds: minutes.trim() ? Number(minutes) * 60 : null };
    setBusy(true);
    let created: { nodeId: string; contentId: string | null } | null = null;
    const ok = await write(async () => {
      if (node) await updateLesson(courseId, str(node.id), contentIdOf(node), title, content);
      else created = await createLesson(courseId, section, title, content);
    }, node ? 'Quiz details saved' : 'Quiz created — now add its questions');
    setBusy(false);
    if (!ok) return;
    onSaved();
    const made = created as { nodeId: string; contentId: string | null } | null;
    if (made?.nodeId) onQuestions({ id: made.nodeId, kind: 'CONTENT', title: title.trim(), position: 0, content: { id: made.contentId ?? undefined, type: 'quiz', questions: [] } });
    else onClose();
  };

  return (
    <FormDialog
      opened
      onClose={onClose}
      title={node ? 'Edit quiz' : 'Add quiz'}
      submitLabel={node ? 'Save details' : 'Create & add questions'}
      onSubmit={() => void save()}
      busy={busy}
      dirty={dirty}
    >
      <Stack gap="sm">
        <TextField label="Quiz title" placeholder="e.g. Unit 2 — check your understanding" value={title} onChange={(e) => setTitle(e.currentTarget.value)} error={err('title')} required />
        <SelectField
          label="Section"
          data={sections.map((s) => ({ value: str(s.id), label: s.title }))}
          value={section}
          onChange={setSection}
          disabled={Boolean(node)}
          error={err('section')}
          required
        />
        <TextField
          label="Time limit (minutes)"
          placeholder="No time limit"
          value={minutes}
          onChange={(e) => setMinutes(e.currentTarget.value)}
          error={err('minutes')}
          inputMode="numeric"
        />
      </Stack>
    </FormDialog>
  );
}

interface Draft {
  id: string | null;
  text: string;
  options: string[];
  correct: number[];
  marks: string;
}

const blank = (): Draft => ({ id: null, text: '', options: ['', ''], correct: [], marks: '1' });

function QuestionForm({ draft, onChange, problems, onSave, onCancel, busy }: {
  draft: Draft;
  onChange: (d: Draft) => void;
  problems: QuestionProblems | null;
  onSave: () => void;
  onCancel: () => void;
  busy: boolean;
}) {
  const setOption = (i: number, v: string) => onChange({ ...draft, options: draft.options.map((o, j) => (j === i ? v : o)) });
  const toggle = (n: number) => onChange({ ...draft, correct: draft.correct.includes(n) ? draft.correct.filter((c) => c !== n) : [...draft.correct, n].sort() });
  const drop = (i: number) =>
    onChange({
      ...draft,
      options: draft.options.filter((_, j) => j !== i),
      correct: draft.correct.filter((n) => n !== i + 1).map((n) => (n > i + 1 ? n - 1 : n)),
    });
  return (
    <SectionCard className="question-form">
      <Stack gap="sm">
        <TextareaField label="Question" value={draft.text} onChange={(e) => onChange({ ...draft, text: e.currentTarget.value })} error={problems?.text} autosize minRows={2} required />
        {draft.options.map((o, i) => (
          <Group key={i} gap="xs" align="flex-start" wrap="nowrap">
            <Checkbox mt={30} aria-label={`Option ${i + 1} is correct`} checked={draft.correct.includes(i + 1)} onChange={() => toggle(i + 1)} />
            <TextField style={{ flex: 1 }} label={`Option ${i + 1}`} value={o} onChange={(e) => setOption(i, e.currentTarget.value)} error={problems?.options[i] ?? undefined} />
            <ActionIcon mt={28} variant="subtle" aria-label={`Remove option ${i + 1}`} onClick={() => drop(i)} disabled={draft.options.length <= 2}>
              <IconX size={iconSize.inline} />
            </ActionIcon>
          </Group>
        ))}
        {problems?.optionList ? <Text size="sm" c="red">{problems.optionList}</Text> : null}
        {problems?.correct ? <Text size="sm" c="red">{problems.correct}</Text> : null}
        <Group justify="space-between">
          <Button size="xs" variant="subtle" leftSection={<IconPlus size={iconSize.inline} />} disabled={draft.options.length >= maxOptions} onClick={() => onChange({ ...draft, options: [...draft.options, ''] })}>
            Add option
          </Button>
          <TextField label="Marks" w={120} value={draft.marks} onChange={(e) => onChange({ ...draft, marks: e.currentTarget.value })} error={problems?.marks} inputMode="numeric" />
        </Group>
        {draft.id ? <Text size="xs" c="dimmed">{newVersionText}</Text> : null}
        <Group justify="flex-end">
          <Button variant="default" onClick={onCancel}>
            Cancel
          </Button>
          <Button onClick={onSave} loading={busy}>
            Save question
          </Button>
        </Group>
      </Stack>
    </SectionCard>
  );
}

export function QuestionsDialog({ courseId, node, onClose, onChanged }: { courseId: string; node: TreeNode; onClose: () => void; onChanged: () => void }) {
  const write = useWrite();
  const { showToast } = useToast();
  const contentId = contentIdOf(node);
  const questions = useQuery({ queryKey: ['staff', 'course-editor', courseId, 'questions', contentId], queryFn: () => fetchQuestions(courseId, contentId), enabled: contentId !== '', retry: false });
  const [draft, setDraft] = useState<Draft | null>(null);
  const [problems, setProblems] = useState<QuestionProblems | null>(null);
  const [busy, setBusy] = useState(false);
  const [removing, setRemoving] = useState<Question | null>(null);
  const list = questions.data ?? [];

  const save = async () => {
    if (!draft) return;
    const found = checkQuestion(draft);
    setProblems(found);
    if (found) return;
    const body = { text: draft.text.trim(), options: savedOptions(draft.options), correct: draft.correct, marks: Number(draft.marks) };
    setBusy(true);
    const ok = await write(() => (draft.id ? saveQuestion(courseId, draft.id, body) : addQuestion(courseId, contentId, body)), 'Question saved');
    setBusy(false);
    if (ok) {
      setDraft(null);
      void questions.refetch();
      onChanged();
    }
  };
  const reorder = async (ids: string[]) => {
    if (draft) return showToast('warning', 'Finish or cancel the question you are editing first');
    if (await write(() => reorderQuestions(courseId, contentId, ids), 'Questions reordered')) void questions.refetch();
  };
  const remove = async (q: Question) => {
    setBusy(true);
    const ok = await write(() => removeQuestion(courseId, q.id), 'Question removed');
    setBusy(false);
    setRemoving(null);
    if (ok) {
      void questions.refetch();
      onChanged();
    }
  };

  let body;
  if (questions.isError) body = <ErrorState message={errorText(questions.error)} onRetry={() => void questions.refetch()} />;
  else if (!questions.data) body = <LoadingState label="Loading questions…" />;
  else
    body = (
      <Stack gap="xs">
        {!list.length && !draft ? <Alert color="yellow" variant="light">{emptyQuizText}</Alert> : null}
        {list.map((q, i) => (
          <Group key={q.id} className="quiz-question-row" justify="space-between" wrap="nowrap">
            <Text size="sm" style={{ flex: 1 }}>{`${i + 1}. ${q.text}`}</Text>
            <Group gap={2} wrap="nowrap">
              <MoveButtons ids={list.map((x) => x.id)} id={q.id} onMove={(ids) => void reorder(ids)} />
              <IconAction label="Edit" name={`Edit question ${i + 1}`} onClick={() => {
                setProblems(null);
                setDraft({ id: q.id, text: q.text, options: q.options, correct: q.correct, marks: String(q.marks) });
              }}>
                <IconPencil size={iconSize.inline} />
              </IconAction>
              <IconAction label="Remove" name={`Remove question ${i + 1}`} color="red" onClick={() => setRemoving(q)}>
                <IconTrash size={iconSize.inline} />
              </IconAction>
            </Group>
          </Group>
        ))}
        {draft ? (
          <QuestionForm draft={draft} onChange={setDraft} problems={problems} onSave={() => void save()} onCancel={() => setDraft(null)} busy={busy} />
        ) : (
          <Group justify="space-between">
            <QuestionImporter kind="questions-one" nodeId={str(node.id)} onImported={() => {
              void questions.refetch();
              onChanged();
            }} />
            <Button leftSection={<IconPlus size={iconSize.inline} />} onClick={() => {
              setProblems(null);
              setDraft(blank());
            }}>
              Add question
            </Button>
          </Group>
        )}
      </Stack>
    );

  return (
    <Dialog opened onClose={onClose} title={`Questions — ${node.title}`} size="xl" actions={<Button variant="default" onClick={onClose}>Close</Button>}>
      {contentId ? body : <EmptyState title="Save the quiz first" />}
      <ConfirmDialog
        opened={removing !== null}
        title="Remove question"
        message={list.length === 1 ? ['It is the only one — the quiz will have nothing to attempt.'] : ['Remove this question from the quiz?']}
        confirmLabel="Remove"
        danger
        busy={busy}
        onConfirm={() => removing && void remove(removing)}
        onCancel={() => setRemoving(null)}
      />
    </Dialog>
  );
}
