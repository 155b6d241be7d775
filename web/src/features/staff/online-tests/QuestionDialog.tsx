import { useEffect, useState } from 'react';
import { Radio, Stack } from '@mantine/core';
import { useToast } from '@/components/Toast';
import { httpUrl } from '@/lib/httpUrl';
import { sendWrite, waitingText } from '@/features/staff/kit/writes';
import { OptionRow, PictureButton, QuestionDialogFrame, type QuestionDialogState } from '../questions/QuestionParts';
import {
  addQuestion, draftOf, editQuestion, imageTooLarge, imageTooLargeText, readImage, unreadableImageText, type QuestionDraft, type StaffQuestion,
} from '@/features/staff/online-tests';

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
  const pick = async (file: File) => {
    if (imageTooLarge(file)) return showToast('error', imageTooLargeText);
    try {
      onChange(await readImage(file));
    } catch {
      showToast('error', unreadableImageText);
    }
  };
  return <PictureButton label={label} accept="image/*" src={value ? pictureSource(value) : null} onPick={(f) => void pick(f)} onRemove={() => onChange('')} />;
}

export function QuestionDialog({ testId, editing, ...dialog }: QuestionDialogState & {
  testId: string;
  /** The question being edited; null adds one. */
  editing: StaffQuestion | null;
}) {
  const { showToast } = useToast();
  const [draft, setDraft] = useState<QuestionDraft>(blank);
  const { opened } = dialog;
  useEffect(() => {
    if (opened) setDraft(editing ? draftOf(editing) : blank);
  }, [opened, editing]);
  const set = <K extends keyof QuestionDraft>(k: K, v: QuestionDraft[K]) => setDraft((d) => ({ ...d, [k]: v }));

  const refuse = (message: string) => {
    showToast('error', message);
    return false;
  };
  const save = async () => {
    if (!draft.question.trim()) return refuse('Question is required');
    if (optionKeys.some((k) => !draft[k].trim())) return refuse('All options must be filled');
    if (!(draft.answer >= 1 && draft.answer <= 4)) return refuse('Please select the correct option');
    const out = await sendWrite(() => (editing ? editQuestion(testId, editing.id, draft) : addQuestion(testId, draft)));
    showToast(out.status === 'sent' ? 'success' : 'warning', out.status === 'queued' ? waitingText : editing ? 'Question Edited Successfully' : 'Question Added Successfully');
    return true;
  };

  return (
    <QuestionDialogFrame
      dialog={dialog}
      editing={editing !== null}
      size="lg"
      submitLabel={editing ? 'Save Question' : 'Add Question'}
      save={save}
      question={draft.question}
      onQuestion={(v) => set('question', v)}
      picture={<ImagePick label="Question image" value={draft.question_image} onChange={(v) => set('question_image', v)} />}
      pictureLimits="Images up to 512 KB each."
    >
      <Radio.Group label="Correct option" value={draft.answer ? String(draft.answer) : ''} onChange={(v) => set('answer', Number(v))}>
        <Stack gap="sm" mt="xs">
          {optionKeys.map((k, i) => (
            <OptionRow
              key={k}
              index={i}
              correct={{ kind: 'one' }}
              text={draft[k]}
              onText={(v) => set(k, v)}
              picture={<ImagePick label={`Option ${i + 1} image`} value={draft[`${k}_image` as ImageKey]} onChange={(v) => set(`${k}_image` as ImageKey, v)} />}
            />
          ))}
        </Stack>
      </Radio.Group>
    </QuestionDialogFrame>
  );
}
