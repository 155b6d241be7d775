import { useEffect, useRef, useState } from 'react';
import { Button, Group, Image, Radio, Stack, Text } from '@mantine/core';
import { Dialog, TextareaField, TextField } from '@/ui';
import { IconPhoto, IconX } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { httpUrl } from '@/lib/httpUrl';
import { rowActionError, sendWrite, waitingText } from '@/lib/staff/writes';
import {
  addQuestion, draftOf, editQuestion, imageTooLarge, imageTooLargeText, readImage, unreadableImageText, type QuestionDraft, type StaffQuestion,
} from '@/lib/staff-tests';

const blank: QuestionDraft = {
  question: '', question_image: '', option1: '', option2: '', option3: '', option4: '',
  option1_image: '', option2_image: '', option3_image: '', option4_image: '', answer: 0,
};
type ImageKey = 'question_image' | 'option1_image' | 'option2_image' | 'option3_image' | 'option4_image';
const optionKeys = ['option1', 'option2', 'option3', 'option4'] as const;

/** Pictures shown from data the user picked or from http(s) addresses only. */
export const pictureSource = (v: string) => (/^data:image\//i.test(v) ? v : httpUrl(v));

/** Picks one optional picture: too large or unreadable files are refused before anything is sent. */
function ImagePick({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  const { showToast } = useToast();
  const input = useRef<HTMLInputElement>(null);
  const pick = async (file: File | undefined) => {
    if (input.current) input.current.value = '';
    if (!file) return;
    if (imageTooLarge(file)) return showToast('error', imageTooLargeText);
    try {
      onChange(await readImage(file));
    } catch {
      showToast('error', unreadableImageText);
    }
  };
  const src = value ? pictureSource(value) : null;
  return (
    <Group gap="xs">
      <input ref={input} type="file" accept="image/*" hidden aria-label={label} onChange={(e) => void pick(e.currentTarget.files?.[0])} />
      <Button size="xs" variant="default" leftSection={<IconPhoto size={14} />} onClick={() => input.current?.click()}>
        {label}
      </Button>
      {src ? (
        <>
          <Image src={src} alt={label} h={48} w="auto" fit="contain" radius="sm" />
          <Button size="xs" variant="subtle" color="red" leftSection={<IconX size={14} />} onClick={() => onChange('')}>
            Remove image
          </Button>
        </>
      ) : null}
    </Group>
  );
}

export function QuestionDialog({ testId, editing, opened, onClose, onSaved }: {
  testId: string;
  /** The question being edited; null adds one. */
  editing: StaffQuestion | null;
  opened: boolean;
  onClose: () => void;
  onSaved: () => void;
}) {
  const { showToast } = useToast();
  const [draft, setDraft] = useState<QuestionDraft>(blank);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (opened) setDraft(editing ? draftOf(editing) : blank);
  }, [opened, editing]);
  const set = <K extends keyof QuestionDraft>(k: K, v: QuestionDraft[K]) => setDraft((d) => ({ ...d, [k]: v }));

  const save = async () => {
    if (!draft.question.trim()) return showToast('error', 'Question is required');
    if (optionKeys.some((k) => !draft[k].trim())) return showToast('error', 'All options must be filled');
    if (!(draft.answer >= 1 && draft.answer <= 4)) return showToast('error', 'Please select the correct option');
    setBusy(true);
    try {
      const out = await sendWrite(() => (editing ? editQuestion(testId, editing.id, draft) : addQuestion(testId, draft)));
      showToast(out.status === 'sent' ? 'success' : 'warning', out.status === 'queued' ? waitingText : editing ? 'Question Edited Successfully' : 'Question Added Successfully');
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
      title={editing ? 'Edit Question' : 'Add Question'}
      size="lg"
      actions={
        <>
          <Button variant="default" onClick={onClose} disabled={busy}>
            Cancel
          </Button>
          <Button onClick={() => void save()} loading={busy}>
            {editing ? 'Save Question' : 'Add Question'}
          </Button>
        </>
      }
    >
      <Stack gap="sm">
        <TextareaField label="Question" required autosize minRows={2} value={draft.question} onChange={(e) => set('question', e.currentTarget.value)} />
        <ImagePick label="Question image" value={draft.question_image} onChange={(v) => set('question_image', v)} />
        <Radio.Group label="Correct option" value={draft.answer ? String(draft.answer) : ''} onChange={(v) => set('answer', Number(v))}>
          <Stack gap="sm" mt="xs">
            {optionKeys.map((k, i) => (
              <Stack key={k} gap={4}>
                <Group gap="sm" align="flex-end" wrap="nowrap">
                  <Radio value={String(i + 1)} aria-label={`Option ${i + 1} is correct`} mb={8} />
                  <TextField label={`Option ${i + 1}`} required value={draft[k]} onChange={(e) => set(k, e.currentTarget.value)} style={{ flex: 1 }} />
                </Group>
                <ImagePick label={`Option ${i + 1} image`} value={draft[`${k}_image` as ImageKey]} onChange={(v) => set(`${k}_image` as ImageKey, v)} />
              </Stack>
            ))}
          </Stack>
        </Radio.Group>
        <Text size="xs" c="dimmed">
          Images up to 512 KB each.
        </Text>
      </Stack>
    </Dialog>
  );
}
