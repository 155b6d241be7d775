// The pieces the staff question editors share: the dialog, a picture picker and one answer option's row.
import { useRef, type ReactNode } from 'react';
import { ActionIcon, Button, Checkbox, Group, Image, Radio, Stack, Text } from '@mantine/core';
import { TextareaField, TextField } from '@/ui';
import { IconPhoto, IconTrash, IconX, iconSize } from '@/ui/icons';
import { FormDialog, useDialogSave } from '../FormDialog';

/**
 * A button that picks one picture, the picture beside it, and "Remove image" when `onRemove` is
 * given. The editor checks the picked file itself.
 */
export function PictureButton({ label, accept, src, onPick, onRemove }: {
  label: string;
  accept: string;
  src: string | null;
  onPick: (file: File) => void;
  onRemove?: () => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  const pick = (file: File | undefined) => {
    // the same file picked again must fire a change too
    if (input.current) input.current.value = '';
    if (file) onPick(file);
  };
  return (
    <Group gap="xs">
      <input ref={input} type="file" accept={accept} hidden aria-label={label} onChange={(e) => pick(e.currentTarget.files?.[0])} />
      <Button size="xs" variant="default" leftSection={<IconPhoto size={14} />} onClick={() => input.current?.click()}>
        {label}
      </Button>
      {src ? (
        <>
          <Image src={src} alt={label} h={48} w="auto" fit="contain" radius="sm" />
          {onRemove ? (
            <Button size="xs" variant="subtle" color="red" leftSection={<IconX size={14} />} onClick={onRemove}>
              Remove image
            </Button>
          ) : null}
        </>
      ) : null}
    </Group>
  );
}

export type CorrectChoice =
  /** A radio of the enclosing Radio.Group, whose value is the option's number. */
  | { kind: 'one' }
  | { kind: 'many'; checked: boolean; onChange: (checked: boolean) => void };

/** One answer option: its correct-answer mark, its text, an optional remove button, and its picture below. */
export function OptionRow({ index, correct, text, onText, onRemove, removeDisabled, picture }: {
  /** Counted from 0; shown from 1. */
  index: number;
  correct: CorrectChoice;
  text: string;
  onText: (text: string) => void;
  onRemove?: () => void;
  removeDisabled?: boolean;
  picture: ReactNode;
}) {
  const n = index + 1;
  const mark = `Option ${n} is correct`;
  return (
    <Stack gap={4}>
      <Group gap="sm" align="flex-end" wrap="nowrap">
        {correct.kind === 'one' ? (
          <Radio value={String(n)} aria-label={mark} mb={8} />
        ) : (
          <Checkbox checked={correct.checked} onChange={(e) => correct.onChange(e.currentTarget.checked)} aria-label={mark} mb={8} />
        )}
        <TextField label={`Option ${n}`} required value={text} onChange={(e) => onText(e.currentTarget.value)} style={{ flex: 1 }} />
        {onRemove ? (
          <ActionIcon variant="subtle" color="red" mb={4} aria-label={`Remove option ${n}`} disabled={removeDisabled} onClick={onRemove}>
            <IconTrash size={iconSize.inline} />
          </ActionIcon>
        ) : null}
      </Group>
      {picture}
    </Stack>
  );
}

/** What a page gives each question dialog. */
export interface QuestionDialogState {
  opened: boolean;
  onClose: () => void;
  /** After a save that was sent or queued, before the dialog closes. */
  onSaved: () => void;
}

/**
 * The question dialog: the question's text and picture first, the editor's own parts, then the
 * pictures' limits. `save` checks and sends, telling the user why when it does not; it resolves
 * true when the dialog may close.
 */
export function QuestionDialogFrame({ dialog, editing, size, submitLabel, save, question, onQuestion, picture, pictureLimits, children }: {
  dialog: QuestionDialogState;
  /** A question is being edited, not added. */
  editing: boolean;
  size: string;
  submitLabel: string;
  save: () => Promise<boolean>;
  question: string;
  onQuestion: (text: string) => void;
  picture: ReactNode;
  pictureLimits: string;
  children: ReactNode;
}) {
  const { busy, run } = useDialogSave();
  const submit = () =>
    void run(async () => {
      if (!(await save())) return;
      dialog.onSaved();
      dialog.onClose();
    });
  return (
    <FormDialog opened={dialog.opened} onClose={dialog.onClose} title={editing ? 'Edit Question' : 'Add Question'} size={size} submitLabel={submitLabel} onSubmit={submit} busy={busy} holdCancel>
      <Stack gap="sm">
        <TextareaField label="Question" required autosize minRows={2} value={question} onChange={(e) => onQuestion(e.currentTarget.value)} />
        {picture}
        {children}
        <Text size="xs" c="dimmed">
          {pictureLimits}
        </Text>
      </Stack>
    </FormDialog>
  );
}
