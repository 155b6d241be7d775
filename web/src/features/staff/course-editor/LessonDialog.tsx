// Adding or editing a video or file lesson; a newly chosen file uploads once the node is saved.
import { useState } from 'react';
import { Alert, Button, FileInput, Group, SegmentedControl, Stack, Text } from '@mantine/core';
import { NumberField, ProgressBar, SelectField, TextareaField, TextField } from '@/ui';
import { IconPaperclip, IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { FormDialog } from '../FormDialog';
import { connectivity } from '@/lib/cache/connectivity';
import { offlineActionText, isQueued, rowActionError, waitingText } from '@/features/staff/kit/writes';
import { checkLesson, lessonFileLimit, sizeText, videoProviders, type LessonField, type VideoProvider } from '@/features/staff/course-editor/checks';
import { createLesson, updateLesson, uploadLessonFile, type LessonContent, type UploadStage } from '@/features/staff/course-editor/api';
import type { TreeNode } from '@/features/courses/records';

export const fileNotUploadedText = 'The lesson saved but the file did not finish uploading. Reopen it and try the file again.';
export const typeFixedText =
  "A lesson's type cannot be changed once it has content — students' progress is recorded against it. To switch type, delete this lesson and add a new one.";
export const keepOpenText = 'Keep this window open until it finishes.';

const str = (v: unknown) => (v === undefined || v === null ? '' : String(v));

/** The kind a stored lesson was made as. */
export function lessonTypeOf(node: TreeNode): 'video' | 'file' | 'quiz' | null {
  const c = node.content ?? {};
  const t = str(c.type ?? c.content_type).toLowerCase();
  if (t === 'video' || t === 'file' || t === 'quiz') return t;
  if (str(c.video_url)) return 'video';
  if (str(c.file_key)) return 'file';
  if (Array.isArray(c.questions)) return 'quiz';
  return null;
}

export const lessonHasContent = (node: TreeNode) => {
  const c = node.content ?? {};
  return Boolean(str(c.video_url) || str(c.file_key) || (Array.isArray(c.questions) && c.questions.length));
};

/** The content id of a stored lesson; a leaf without content record goes by its node id. */
export const contentIdOf = (node: TreeNode): string => str(node.content?.id ?? node.id);

export interface LessonTarget {
  /** The lesson being edited, or null for a new one. */
  node: TreeNode | null;
  sectionId: string | null;
}

export function uploadLabel(stage: UploadStage | null, size: number): string {
  if (!stage || stage.stage === 'preparing') return 'Preparing upload…';
  if (stage.stage === 'finishing') return 'Finishing up…';
  return `Uploading ${sizeText(Math.round((size * stage.percent) / 100))} of ${sizeText(size)}`;
}

export function LessonDialog({ courseId, sections, target, onClose, onSaved }: {
  courseId: string;
  sections: TreeNode[];
  target: LessonTarget;
  onClose: () => void;
  onSaved: () => void;
}) {
  const { showToast } = useToast();
  const node = target.node;
  const c = node?.content ?? {};
  const fixedType = node && lessonHasContent(node) ? lessonTypeOf(node) : null;
  const [title, setTitle] = useState(str(node?.title));
  const [sectionId, setSectionId] = useState<string | null>(target.sectionId);
  const [type, setType] = useState<'video' | 'file'>(lessonTypeOf(node ?? ({} as TreeNode)) === 'file' ? 'file' : 'video');
  const [provider, setProvider] = useState<VideoProvider>((videoProviders as string[]).includes(str(c.video_provider)) ? (str(c.video_provider) as VideoProvider) : 'YouTube');
  const [url, setUrl] = useState(str(c.video_url));
  const [file, setFile] = useState<File | null>(null);
  const [storedFile, setStoredFile] = useState(str(c.file_key) !== '');
  const [duration, setDuration] = useState<string | number>(c.duration_seconds ? Number(c.duration_seconds) : '');
  const [summary, setSummary] = useState(str(c.summary));
  const [problem, setProblem] = useState<{ field: LessonField; message: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const [stage, setStage] = useState<UploadStage | null>(null);
  const uploading = stage !== null;
  const err = (f: LessonField) => (problem?.field === f ? problem.message : undefined);
  const typed = JSON.stringify([title, sectionId, type, provider, url, file?.name ?? null, storedFile, String(duration), summary]);
  const [start] = useState(typed);
  const dirty = typed !== start;

  const save = async () => {
    const found = checkLesson({ title, sectionId, type, provider, url, file, hasStoredFile: storedFile, uploading, duration });
    setProblem(found);
    if (found || !sectionId) return;
    // an upload cannot be queued for later, so a lesson with a new file is not saved offline
    if (file && !connectivity.isOnline()) {
      showToast('error', offlineActionText);
      return;
    }
    const content: LessonContent =
      type === 'video'
        ? { type, video_provider: provider, video_url: url.trim(), duration_seconds: Number(duration), summary: summary.trim() }
        : { type, duration_seconds: Number(duration), summary: summary.trim() };
    setBusy(true);
    // an existing lesson is always updated in place, never added again
    let contentId: string | null = node ? contentIdOf(node) : null;
    try {
      if (node && contentId) await updateLesson(courseId, str(node.id), contentId, title, content);
      else contentId = (await createLesson(courseId, sectionId, title, content)).contentId;
    } catch (e) {
      setBusy(false);
      if (isQueued(e)) {
        showToast('warning', waitingText);
        onClose();
        return;
      }
      // the form stays open with everything as typed
      showToast('error', rowActionError(e));
      return;
    }
    onSaved();
    if (file) {
      const ok = contentId ? await uploadLessonFile(courseId, contentId, file, setStage) : false;
      setStage(null);
      setBusy(false);
      if (!ok) {
        showToast('error', fileNotUploadedText);
        onSaved();
        onClose();
        return;
      }
      onSaved();
    }
    setBusy(false);
    showToast('success', node ? 'Lesson updated successfully' : 'Lesson added successfully');
    onClose();
  };

  const removeStored = () => {
    setStoredFile(false);
    showToast('info', 'File removed — choose a replacement before saving');
  };

  return (
    <FormDialog
      opened
      onClose={onClose}
      onDismiss={() => (uploading ? undefined : onClose())}
      title={node ? 'Edit lesson' : 'Add lesson'}
      size="lg"
      submitLabel={node ? 'Update lesson' : 'Add lesson'}
      onSubmit={() => void save()}
      busy={busy}
      dirty={dirty}
      holdCancel
    >
      <Stack gap="sm">
        <TextField label="Lesson title" value={title} onChange={(e) => setTitle(e.currentTarget.value)} error={err('title')} required />
        <SelectField
          label="Section"
          data={sections.map((s) => ({ value: str(s.id), label: s.title }))}
          value={sectionId}
          onChange={setSectionId}
          disabled={Boolean(node)}
          description={node ? 'A lesson cannot be moved to another section yet.' : undefined}
          error={err('section')}
          required
        />
        <Stack gap={4}>
          <Text size="sm" fw={500} id="lesson-type-label">
            Type
          </Text>
          <SegmentedControl
            aria-labelledby="lesson-type-label"
            value={type}
            onChange={(v) => setType(v as 'video' | 'file')}
            disabled={fixedType !== null}
            data={[{ value: 'video', label: 'Video' }, { value: 'file', label: 'File' }]}
          />
          {fixedType ? (
            <Text size="xs" c="dimmed">
              {typeFixedText}
            </Text>
          ) : null}
        </Stack>
        {type === 'video' ? (
          <>
            <SelectField label="Provider" data={videoProviders} value={provider} onChange={(v) => setProvider((v as VideoProvider) ?? 'YouTube')} allowDeselect={false} />
            <TextField label="Video URL" value={url} onChange={(e) => setUrl(e.currentTarget.value)} error={err('url')} placeholder="https://" required />
          </>
        ) : (
          <Stack gap={4}>
            {storedFile && !file ? (
              <Group gap="xs">
                <IconPaperclip size={iconSize.inline} aria-hidden="true" />
                <Text size="sm">{str(c.file_name) || 'Uploaded file'}</Text>
                <Button size="xs" variant="subtle" color="red" leftSection={<IconTrash size={iconSize.inline} />} onClick={removeStored}>
                  Remove file
                </Button>
              </Group>
            ) : null}
            <FileInput
              label={storedFile ? 'Replace the file' : 'Attachment'}
              description={`Up to ${sizeText(lessonFileLimit)}`}
              value={file}
              onChange={setFile}
              clearable
              error={err('file')}
              accept=".pdf,.ppt,.pptx,.doc,.docx,application/pdf"
            />
          </Stack>
        )}
        <NumberField label="Duration (seconds)" value={duration} onChange={setDuration} min={0} allowDecimal={false} error={err('duration')} required />
        <TextareaField label="Summary" value={summary} onChange={(e) => setSummary(e.currentTarget.value)} autosize minRows={2} />
        {stage && file ? (
          <Alert color="blue" variant="light" className="upload-progress">
            <ProgressBar value={stage.stage === 'uploading' ? stage.percent : stage.stage === 'finishing' ? 100 : 0} label={uploadLabel(stage, file.size)} />
            <Text size="xs" mt={4}>
              {keepOpenText}
            </Text>
          </Alert>
        ) : null}
      </Stack>
    </FormDialog>
  );
}
