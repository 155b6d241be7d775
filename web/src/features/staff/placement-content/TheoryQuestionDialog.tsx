import { useEffect, useRef, useState } from 'react';
import { ActionIcon, Button, Checkbox, Group, Image, Stack, Text } from '@mantine/core';
import { Dialog, Markdown, SectionCard, TextareaField, TextField } from '@/ui';
import { IconPhoto, IconPlus, IconTrash, IconX, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { DialogActions } from './saving';
import { connectivity } from '@/lib/cache/connectivity';
import { offlineActionText, rowActionError } from '@/lib/staff/writes';
import { failedPicturesText, pictureFault, pictureTypes, questionFault } from '@/lib/placement-content/checks';
import { createTheoryQuestion, notLinkedText, updateTheoryQuestion, type QuestionDraft, type TheoryQuestion } from '@/lib/placement-content/api';

interface OptionState {
  text: string;
  correct: boolean;
  picture: File | null;
  stored: string | null;
}

const blankOptions = (): OptionState[] => Array.from({ length: 4 }, () => ({ text: '', correct: false, picture: null, stored: null }));

/** One optional picture: PNG, WEBP or JPEG up to 5 MB, refused before anything is sent. */
function PicturePick({ label, file, stored, onChange }: { label: string; file: File | null; stored: string | null; onChange: (f: File | null) => void }) {
  const { showToast } = useToast();
  const input = useRef<HTMLInputElement>(null);
  const [preview, setPreview] = useState<string | null>(null);
  useEffect(() => {
    if (!file) return setPreview(null);
    const url = URL.createObjectURL(file);
    setPreview(url);
    return () => URL.revokeObjectURL(url);
  }, [file]);
  const pick = (f: File | undefined) => {
    if (input.current) input.current.value = '';
    if (!f) return;
    const fault = pictureFault(f);
    if (fault) return showToast('error', fault);
    onChange(f);
  };
  const src = preview ?? stored;
  return (
    <Group gap="xs">
      <input ref={input} type="file" accept={pictureTypes.join(',')} hidden aria-label={label} onChange={(e) => pick(e.currentTarget.files?.[0])} />
      <Button size="xs" variant="default" leftSection={<IconPhoto size={14} />} onClick={() => input.current?.click()}>
        {label}
      </Button>
      {src ? (
        <>
          <Image src={src} alt={label} h={48} w="auto" fit="contain" radius="sm" />
          {file ? (
            <Button size="xs" variant="subtle" color="red" leftSection={<IconX size={14} />} onClick={() => onChange(null)}>
              Remove image
            </Button>
          ) : null}
        </>
      ) : null}
    </Group>
  );
}

/** A question of a THEORY section: text, picture, options with pictures, the correct ones and the explanation. */
export function TheoryQuestionDialog({ sectionId, editing, opened, onClose, onSaved }: {
  sectionId: string;
  editing: TheoryQuestion | null;
  opened: boolean;
  onClose: () => void;
  onSaved: () => void;
}) {
  const { showToast } = useToast();
  const [question, setQuestion] = useState('');
  const [explanation, setExplanation] = useState('');
  const [picture, setPicture] = useState<File | null>(null);
  const [options, setOptions] = useState<OptionState[]>(blankOptions);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (!opened) return;
    setQuestion(editing?.question ?? '');
    setExplanation(editing?.explanation ?? '');
    setPicture(null);
    setOptions(editing ? editing.options.map((o) => ({ text: o.text, correct: o.correct, picture: null, stored: o.picture })) : blankOptions());
  }, [opened, editing]);
  const setOption = (i: number, patch: Partial<OptionState>) => setOptions((list) => list.map((o, k) => (k === i ? { ...o, ...patch } : o)));

  const save = async () => {
    const fault = questionFault(question, options);
    if (fault) return showToast('error', fault);
    const draft: QuestionDraft = { question, explanation, picture, options: options.map((o) => ({ text: o.text, correct: o.correct, picture: o.picture })) };
    // pictures go straight to storage after the save, so a question with new ones is not queued
    const pictures = Number(Boolean(picture)) + options.filter((o) => o.picture).length;
    if (pictures > 0 && !connectivity.isOnline()) return showToast('error', offlineActionText);
    setBusy(true);
    try {
      const saved = editing ? await updateTheoryQuestion(editing, draft) : await createTheoryQuestion(sectionId, draft);
      const done = editing ? 'Question updated successfully' : 'Question added successfully';
      const faults = [saved.linked ? '' : notLinkedText, saved.failedPictures > 0 ? failedPicturesText(saved.failedPictures) : ''].filter(Boolean);
      if (faults.length) showToast('warning', saved.linked ? `${done}. ${faults.join(' ')}` : faults.join(' '));
      else showToast('success', done);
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
      size="xl"
      actions={<DialogActions busy={busy} onClose={onClose} onSave={() => void save()} label="Save Question" />}
    >
      <Stack gap="sm">
        <TextareaField label="Question" required autosize minRows={2} value={question} onChange={(e) => setQuestion(e.currentTarget.value)} />
        <PicturePick label="Question image" file={picture} stored={editing?.picture ?? null} onChange={setPicture} />
        {options.map((o, i) => (
          <Stack key={i} gap={4}>
            <Group gap="sm" align="flex-end" wrap="nowrap">
              <Checkbox checked={o.correct} onChange={(e) => setOption(i, { correct: e.currentTarget.checked })} aria-label={`Option ${i + 1} is correct`} mb={8} />
              <TextField label={`Option ${i + 1}`} required value={o.text} onChange={(e) => setOption(i, { text: e.currentTarget.value })} style={{ flex: 1 }} />
              <ActionIcon variant="subtle" color="red" mb={4} aria-label={`Remove option ${i + 1}`} disabled={options.length <= 2} onClick={() => setOptions((list) => list.filter((_, k) => k !== i))}>
                <IconTrash size={iconSize.inline} />
              </ActionIcon>
            </Group>
            <PicturePick label={`Option ${i + 1} image`} file={o.picture} stored={o.stored} onChange={(f) => setOption(i, { picture: f })} />
          </Stack>
        ))}
        <Group>
          <Button size="xs" variant="light" leftSection={<IconPlus size={14} />} onClick={() => setOptions((list) => [...list, { text: '', correct: false, picture: null, stored: null }])}>
            Add option
          </Button>
        </Group>
        <TextareaField
          label="Explanation"
          placeholder="Why the correct answer is correct, and the usual mistake"
          description="Shown to students in the review after the test. Markdown works: **bold**, lists, `code`."
          autosize
          minRows={3}
          value={explanation}
          onChange={(e) => setExplanation(e.currentTarget.value)}
        />
        {explanation.trim() ? (
          <SectionCard title="Preview">
            <div data-testid="explanation-preview">
              <Markdown>{explanation}</Markdown>
            </div>
          </SectionCard>
        ) : null}
        <Text size="xs" c="dimmed">
          Images: PNG, WEBP or JPEG, up to 5 MB each.
        </Text>
      </Stack>
    </Dialog>
  );
}
