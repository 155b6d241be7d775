// The question list's three cards: inline (new or unsaved questions), read-only, and the edit card
// of the saved question named by `question_id`.
import { memo, useEffect, useRef, useState } from 'react';
import { ActionIcon, Button, Checkbox, Group, Image, Radio, Stack, Text, Tooltip } from '@mantine/core';
import { SectionCard, SelectField, StatusBadge, TextField, TextareaField } from '@/ui';
import { IconPencil, IconPlus, IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { serverMessageOr } from '@/lib/api/errorText';
import { decodeTestText } from '@/features/online-tests/text';
import { onlineOnly, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { deleteEditorQuestion, patchEditorQuestion, SaveFailed, uploadPictures } from '@/features/staff/online-tests/editor/api';
import {
  addOption, attachPicture, decodedCopy, detachPicture, isUnsaved, markOption, maxOptions, questionTypeLabel, questionTypes, removeOption,
  removeQuestion, replaceQuestion, setQuestionType, type EditorQuestion, type PictureTarget, type QuestionType,
} from '@/features/staff/online-tests/editor/model';
import { pictureBusyText } from '@/features/staff/online-tests/editor/picture';
import { editChanges, editUploadPlan, picturesFailedText } from '@/features/staff/online-tests/editor/save';
import { useCards } from './EditorProvider';
import { PictureField, usePictureSource } from './PictureField';

export const lastQuestionText = 'Cannot delete the last question';
const deleteFailedText = 'An unexpected error occurred. Please try again.';
const editFailedText = 'An error occurred while saving changes. Please try again.';

/** Server text shown as text: references decoded, line breaks kept, never markup. */
function PlainText({ value, ...rest }: { value: string; fw?: number; size?: string }) {
  return (
    <Text style={{ whiteSpace: 'pre-line' }} {...rest}>
      {decodeTestText(value)}
    </Text>
  );
}

type Update = (q: EditorQuestion) => EditorQuestion;

/** The inputs of a question, shared by the inline and the edit card. */
function QuestionInputs({ q, n, update, attach, detach, locked }: {
  q: EditorQuestion;
  n: number;
  update: (u: Update) => void;
  attach: (t: PictureTarget, file: File) => boolean;
  detach: (t: PictureTarget) => void;
  /** The edit card: the type and the set of options stay as saved. */
  locked?: boolean;
}) {
  const choice = q.otq_question_type !== 'BLANK';
  const multiple = q.otq_question_type === 'MULTIPLE_CHOICE';
  return (
    <Stack gap="sm">
      <Group align="flex-start" wrap="nowrap">
        <TextareaField
          style={{ flex: 1 }}
          label={`Question ${n}`}
          placeholder="Question"
          minRows={2}
          value={q.otq_question}
          onChange={(e) => {
            const v = e.currentTarget.value;
            update((x) => ({ ...x, otq_question: v }));
          }}
        />
        <SelectField
          label="Question type"
          w={180}
          disabled={locked}
          data={questionTypes.map((t) => ({ value: t, label: questionTypeLabel[t] }))}
          value={q.otq_question_type}
          onChange={(v) => v && update((x) => setQuestionType(x, v as QuestionType))}
        />
      </Group>
      <PictureField
        label={`Question ${n} picture`}
        file={q.otq_file}
        blob={q.otq_blob}
        attach={(f) => attach({ questionId: q.otq_id }, f)}
        onRemove={() => detach({ questionId: q.otq_id })}
      />
      {choice ? (
        <Stack gap="xs">
          <Text size="sm" fw={500}>
            {multiple ? 'Select correct answers' : 'Select correct answer'}
          </Text>
          {q.options.map((o, i) => (
            <Group key={o.oto_id} wrap="nowrap" align="center">
              {multiple ? (
                <Checkbox aria-label={`Option ${i + 1} is correct`} checked={o.oto_is_answer} onChange={() => update((x) => markOption(x, i))} />
              ) : (
                <Radio aria-label={`Option ${i + 1} is correct`} checked={o.oto_is_answer} onChange={() => update((x) => markOption(x, i))} />
              )}
              <TextField
                style={{ flex: 1 }}
                aria-label={`Option ${i + 1}`}
                placeholder="Option text"
                value={o.oto_option}
                onChange={(e) => {
                  const v = e.currentTarget.value;
                  update((x) => ({ ...x, options: x.options.map((y, j) => (j === i ? { ...y, oto_option: v } : y)) }));
                }}
              />
              <PictureField
                label={`Option ${i + 1} picture`}
                file={o.oto_file}
                blob={o.oto_blob}
                attach={(f) => attach({ questionId: q.otq_id, optionId: o.oto_id }, f)}
                onRemove={() => detach({ questionId: q.otq_id, optionId: o.oto_id })}
              />
              {locked ? null : (
                <Tooltip label="Remove option">
                  <ActionIcon variant="subtle" color="red" aria-label={`Remove option ${i + 1}`} onClick={() => update((x) => removeOption(x, i))}>
                    <IconTrash size={iconSize.inline} />
                  </ActionIcon>
                </Tooltip>
              )}
            </Group>
          ))}
          {locked ? null : (
            <Group>
              <Button size="xs" variant="light" leftSection={<IconPlus size={14} />} disabled={q.options.length >= maxOptions} onClick={() => update((x) => addOption(x))}>
                Add Option
              </Button>
            </Group>
          )}
        </Stack>
      ) : (
        <TextField
          label="Enter correct answer"
          placeholder="Correct answer"
          value={q.otq_answer}
          onChange={(e) => {
            const v = e.currentTarget.value;
            update((x) => ({ ...x, otq_answer: v }));
          }}
        />
      )}
    </Stack>
  );
}

/** A new test's question, or an unsaved one: edited in the list itself. */
export function InlineCard({ q, n }: { q: EditorQuestion; n: number }) {
  const { setQuestions, latestQuestions, readOnly } = useCards();
  const update = (u: Update) => setQuestions((list) => {
    const cur = list.find((x) => x.otq_id === q.otq_id);
    return cur ? replaceQuestion(list, u(cur)) : list;
  });
  const attach = (t: PictureTarget, file: File) => {
    const next = attachPicture(latestQuestions(), t, file);
    if (next) setQuestions(() => next);
    return Boolean(next);
  };
  return (
    <SectionCard
      withBorder
      title={`Question ${n}`}
      actions={
        <Tooltip label="Delete question">
          <ActionIcon variant="subtle" color="red" aria-label={`Delete question ${n}`} disabled={readOnly} onClick={() => setQuestions((list) => removeQuestion(list, q.otq_id))}>
            <IconTrash size={iconSize.inline} />
          </ActionIcon>
        </Tooltip>
      }
    >
      <QuestionInputs q={q} n={n} update={update} attach={attach} detach={(t) => setQuestions((list) => detachPicture(list, t))} />
    </SectionCard>
  );
}

function Picture({ file, blob, label }: { file: File | null | undefined; blob: string[]; label: string }) {
  const src = usePictureSource(file, blob);
  return src ? <Image src={src} alt={label} h={96} w="auto" fit="contain" radius="sm" /> : null;
}

/** A saved question shown as it is, with Edit and Delete. */
export function ReadOnlyCard({ q, n }: { q: EditorQuestion; n: number }) {
  const { setQuestions, latestQuestions, setEditingId, readOnly, testId } = useCards();
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const multiple = q.otq_question_type === 'MULTIPLE_CHOICE';

  const remove = async () => {
    if (latestQuestions().length <= 1) return showToast('error', lastQuestionText);
    setBusy(true);
    try {
      const outcome = await sendWrite(() => deleteEditorQuestion(q.otq_id, testId ?? ''));
      if (outcome.status === 'queued') return showToast('info', waitingText);
      if (outcome.data.status !== 200) return showToast('error', deleteFailedText);
      setQuestions((list) => removeQuestion(list, q.otq_id));
    } catch (e) {
      showToast('error', serverMessageOr(e, deleteFailedText));
    } finally {
      setBusy(false);
    }
  };

  return (
    <SectionCard
      withBorder
      title={`Question ${n}`}
      actions={
        <>
          <Tooltip label="Edit question">
            <ActionIcon variant="subtle" aria-label={`Edit question ${n}`} disabled={readOnly} onClick={() => setEditingId(q.otq_id)}>
              <IconPencil size={iconSize.inline} />
            </ActionIcon>
          </Tooltip>
          <Tooltip label="Delete question">
            <ActionIcon variant="subtle" color="red" aria-label={`Delete question ${n}`} disabled={readOnly || busy} loading={busy} onClick={() => void remove()}>
              <IconTrash size={iconSize.inline} />
            </ActionIcon>
          </Tooltip>
        </>
      }
    >
      <Stack gap="xs">
        <PlainText value={q.otq_question} fw={500} />
        <Group>
          <StatusBadge tone="info">{questionTypeLabel[q.otq_question_type]}</StatusBadge>
        </Group>
        <Picture file={q.otq_file} blob={q.otq_blob} label={`Question ${n} picture`} />
        {q.otq_question_type === 'BLANK' ? (
          <Text>Answer: {decodeTestText(q.otq_answer)}</Text>
        ) : (
          <Stack gap={4}>
            <Text size="sm" fw={500}>
              {multiple ? 'Correct answers' : 'Correct answer'}
            </Text>
            {q.options.map((o, i) => (
              <Group key={o.oto_id} gap="xs" wrap="nowrap">
                {o.oto_is_answer ? <StatusBadge tone="success">Correct</StatusBadge> : null}
                <PlainText value={o.oto_option} size="sm" />
                <Picture file={o.oto_file} blob={o.oto_blob} label={`Option ${i + 1} picture`} />
              </Group>
            ))}
          </Stack>
        )}
      </Stack>
    </SectionCard>
  );
}

/** The saved question named by `question_id`, edited on a decoded copy; only what changed is sent. */
export function EditCard({ q, n }: { q: EditorQuestion; n: number }) {
  const { setQuestions, setEditingId, pictures, testId, testServerId, readOnly, setEditDirty, editsOf } = useCards();
  const { showToast } = useToast();
  const [copy, setCopy] = useState(() => editsOf(q.otq_id) ?? decodedCopy(q));
  const copyRef = useRef(copy);
  const open = useRef(true);
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);
  const change = (next: EditorQuestion) => {
    copyRef.current = next;
    setCopy(next);
    setEditDirty(true);
  };
  const attach = (t: PictureTarget, file: File) => {
    const next = attachPicture([copyRef.current], t, file, open.current);
    if (next) change(next[0]);
    return Boolean(next);
  };

  const save = async () => {
    if (saving) return;
    if (pictures.busy) return showToast('error', pictureBusyText);
    const current = copyRef.current;
    const built = editChanges(q, current, testServerId ?? testId ?? '');
    if (!built.ok) return showToast('error', built.message);
    setSaving(true);
    try {
      const reply = await onlineOnly(() => patchEditorQuestion(built.body, editFailedText), showToast);
      if (!reply) return;
      const failed = await uploadPictures(editUploadPlan(current, reply.uploadUrls, reply.optionUrls));
      if (failed) showToast('warning', picturesFailedText(failed));
      setQuestions((list) => replaceQuestion(list, current));
      setEditingId(null);
    } catch (e) {
      showToast('error', e instanceof SaveFailed ? e.message : editFailedText);
    } finally {
      setSaving(false);
    }
  };

  return (
    <SectionCard withBorder>
      <Stack gap="sm">
        <QuestionInputs
          q={copy}
          n={n}
          locked
          update={(u) => change(u(copyRef.current))}
          attach={attach}
          detach={(t) => change(detachPicture([copyRef.current], t)[0])}
        />
        <Group justify="flex-end">
          <Button variant="default" onClick={() => setEditingId(null)} disabled={saving}>
            Cancel
          </Button>
          <Button onClick={() => void save()} loading={saving} disabled={readOnly}>
            Save Changes
          </Button>
        </Group>
      </Stack>
    </SectionCard>
  );
}

/** The card a question gets: edit, inline or read-only. Drawn again only when its question changes. */
export const QuestionCard = memo(function QuestionCard({ q, n }: { q: EditorQuestion; n: number }) {
  const { testId, editingId, readOnly } = useCards();
  if (testId && !readOnly && editingId === q.otq_id && !isUnsaved(q)) return <EditCard key={q.otq_id} q={q} n={n} />;
  if (!testId || isUnsaved(q)) return <InlineCard q={q} n={n} />;
  return <ReadOnlyCard q={q} n={n} />;
});
