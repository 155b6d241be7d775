import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Button, Group, Image, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { IconPencil, IconPlus, IconUpload } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';
import { deleteQuestion, fetchQuestions, fetchTest, panelTestKey, testListKey, type StaffQuestion } from '@/features/staff/online-tests';
import { DeleteAction } from '../rowActions';
import { BulkUploadDialog } from './BulkUploadDialog';
import { QuestionDialog, pictureSource } from './QuestionDialog';
import { invalidTestIdText, useTestIdParam } from './useTestIdParam';

function Picture({ value, label }: { value: string; label: string }) {
  const src = value ? pictureSource(value) : null;
  return src ? <Image src={src} alt={label} mah={160} w="auto" fit="contain" radius="sm" style={{ alignSelf: 'flex-start' }} /> : null;
}

function QuestionCard({ q, n, onEdit, onDelete }: { q: StaffQuestion; n: number; onEdit: () => void; onDelete: React.ReactNode }) {
  return (
    <SectionCard>
      <Stack gap="xs">
        <Group justify="space-between" align="flex-start" wrap="nowrap">
          <Text fw={600} style={{ whiteSpace: 'pre-wrap' }}>{`${n}. ${q.text}`}</Text>
          <Group gap={4} wrap="nowrap">
            <Button size="xs" variant="light" leftSection={<IconPencil size={14} />} onClick={onEdit} aria-label={`Edit question ${n}`}>
              Edit
            </Button>
            {onDelete}
          </Group>
        </Group>
        <Picture value={q.image} label={`Picture of question ${n}`} />
        {q.options.map((o, i) => (
          <Stack key={i} gap={4} ps="md">
            <Group gap="xs">
              <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>{`${String.fromCharCode(65 + i)}. ${o.text}`}</Text>
              {q.answer === i + 1 ? <StatusBadge tone="success">Correct</StatusBadge> : null}
            </Group>
            <Picture value={o.image} label={`Picture of option ${String.fromCharCode(65 + i)}`} />
          </Stack>
        ))}
      </Stack>
    </SectionCard>
  );
}

/** The questions of one test: add, edit, delete and the bulk upload. */
export default function QuestionListPage({ title }: { title: string }) {
  usePageTitle(title);
  const queryClient = useQueryClient();
  const { ready, id } = useTestIdParam();
  const [dialog, setDialog] = useState<{ editing: StaffQuestion | null } | null>(null);
  const [uploading, setUploading] = useState(false);
  const test = useQuery({ queryKey: ['staff-tests', 'test', id], queryFn: () => fetchTest(id), enabled: Boolean(id), retry: false });
  const questions = useQuery({ queryKey: ['staff-tests', 'questions', id], queryFn: () => fetchQuestions(id), enabled: Boolean(id), retry: false });
  const changed = () => {
    void queryClient.invalidateQueries({ queryKey: ['staff-tests', 'questions', id] });
    void queryClient.invalidateQueries({ queryKey: panelTestKey(id) });
    void queryClient.invalidateQueries({ queryKey: testListKey });
  };

  if (!ready) return <LoadingState label="Loading" />;
  if (!id) return <ErrorState title={invalidTestIdText} />;

  const list = questions.data ?? [];
  return (
    <>
      <PageHeader
        title={test.data?.title || title}
        description={test.data ? `${list.length} questions · ${test.data.duration} mins` : undefined}
        actions={
          <>
            <Button variant="default" leftSection={<IconUpload size={16} />} onClick={() => setUploading(true)}>
              Upload Questions
            </Button>
            <Button leftSection={<IconPlus size={16} />} onClick={() => setDialog({ editing: null })}>
              Add Question
            </Button>
          </>
        }
      />
      {questions.isLoading ? (
        <LoadingState label="Loading questions" />
      ) : questions.isError ? (
        <ErrorState title="Could not load the questions" message={errorText(questions.error)} onRetry={() => void questions.refetch()} retryLabel="Retry" />
      ) : list.length === 0 ? (
        <EmptyState title="No questions yet" message="Add questions one by one or upload a filled sample sheet." action={<Button onClick={() => setDialog({ editing: null })}>Add Question</Button>} />
      ) : (
        <Stack gap="sm">
          {list.map((q, i) => (
            <QuestionCard
              key={q.id}
              q={q}
              n={i + 1}
              onEdit={() => setDialog({ editing: q })}
              onDelete={<DeleteAction thing="question" successText="Question deleted successfully" onDelete={() => deleteQuestion(id, q.id)} onDone={changed} />}
            />
          ))}
        </Stack>
      )}
      <QuestionDialog testId={id} editing={dialog?.editing ?? null} opened={dialog !== null} onClose={() => setDialog(null)} onSaved={changed} />
      <BulkUploadDialog testId={id} opened={uploading} onClose={() => setUploading(false)} onUploaded={changed} />
    </>
  );
}
