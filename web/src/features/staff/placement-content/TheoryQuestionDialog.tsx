import { useEffect, useState } from 'react';
import { Button, Group } from '@mantine/core';
import { Markdown, SectionCard, TextareaField } from '@/ui';
import { IconPlus } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { OptionRow, PictureButton, QuestionDialogFrame, type QuestionDialogState } from '../questions/QuestionParts';
import { connectivity } from '@/lib/cache/connectivity';
import { offlineActionText } from '@/features/staff/kit/writes';
import { failedPicturesText, pictureFault, pictureTypes, questionFault } from '@/features/staff/placement-content/checks';
import { createTheoryQuestion, notLinkedText, updateTheoryQuestion, type QuestionDraft, type TheoryQuestion } from '@/features/staff/placement-content/api';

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
  const [preview, setPreview] = useState<string | null>(null);
  useEffect(() => {
    if (!file) return setPreview(null);
    const url = URL.createObjectURL(file);
    setPreview(url);
    return () => URL.revokeObjectURL(url);
  }, [file]);
  const pick = (f: File) => {
    const fault = pictureFault(f);
    if (fault) return showToast('error', fault);
    onChange(f);
  };
  // only a newly picked picture can be taken back
  return <PictureButton label={label} accept={pictureTypes.join(',')} src={preview ?? stored} onPick={pick} onRemove={file ? () => onChange(null) : undefined} />;
}

/** A question of a THEORY section: text, picture, options with pictures, the correct ones and the explanation. */
export function TheoryQuestionDialog({ sectionId, editing, ...dialog }: QuestionDialogState & {
  sectionId: string;
  editing: TheoryQuestion | null;
}) {
  const { showToast } = useToast();
  const { opened } = dialog;
  const [question, setQuestion] = useState('');
  const [explanation, setExplanation] = useState('');
  const [picture, setPicture] = useState<File | null>(null);
  const [options, setOptions] = useState<OptionState[]>(blankOptions);
  useEffect(() => {
    if (!opened) return;
    setQuestion(editing?.question ?? '');
    setExplanation(editing?.explanation ?? '');
    setPicture(null);
    setOptions(editing ? editing.options.map((o) => ({ text: o.text, correct: o.correct, picture: null, stored: o.picture })) : blankOptions());
  }, [opened, editing]);
  const setOption = (i: number, patch: Partial<OptionState>) => setOptions((list) => list.map((o, k) => (k === i ? { ...o, ...patch } : o)));

  const refuse = (message: string) => {
    showToast('error', message);
    return false;
  };
  const save = async () => {
    const fault = questionFault(question, options);
    if (fault) return refuse(fault);
    const draft: QuestionDraft = { question, explanation, picture, options: options.map((o) => ({ text: o.text, correct: o.correct, picture: o.picture })) };
    // pictures go straight to storage after the save, so a question with new ones is not queued
    const pictures = Number(Boolean(picture)) + options.filter((o) => o.picture).length;
    if (pictures > 0 && !connectivity.isOnline()) return refuse(offlineActionText);
    const saved = editing ? await updateTheoryQuestion(editing, draft) : await createTheoryQuestion(sectionId, draft);
    const done = editing ? 'Question updated successfully' : 'Question added successfully';
    const faults = [saved.linked ? '' : notLinkedText, saved.failedPictures > 0 ? failedPicturesText(saved.failedPictures) : ''].filter(Boolean);
    if (faults.length) showToast('warning', saved.linked ? `${done}. ${faults.join(' ')}` : faults.join(' '));
    else showToast('success', done);
    return true;
  };

  return (
    <QuestionDialogFrame
      dialog={dialog}
      editing={editing !== null}
      size="xl"
      submitLabel="Save Question"
      save={save}
      question={question}
      onQuestion={setQuestion}
      picture={<PicturePick label="Question image" file={picture} stored={editing?.picture ?? null} onChange={setPicture} />}
      pictureLimits="Images: PNG, WEBP or JPEG, up to 5 MB each."
    >
      {options.map((o, i) => (
        <OptionRow
          key={i}
          index={i}
          correct={{ kind: 'many', checked: o.correct, onChange: (correct) => setOption(i, { correct }) }}
          text={o.text}
          onText={(text) => setOption(i, { text })}
          onRemove={() => setOptions((list) => list.filter((_, k) => k !== i))}
          removeDisabled={options.length <= 2}
          picture={<PicturePick label={`Option ${i + 1} image`} file={o.picture} stored={o.stored} onChange={(f) => setOption(i, { picture: f })} />}
        />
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
    </QuestionDialogFrame>
  );
}
