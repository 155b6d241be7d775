import { useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Alert, Button, Group, Loader, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { IconDownload, IconPencil, IconPlus, IconTrash, IconUpload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { exportFile } from '@/lib/native/fileExport';
import { uploadTexts } from '@/features/staff/placement-content/checks';
import {
  deleteSection, fetchPrepTest, fetchSampleSheet, fetchProblemsById, fetchSections, fetchTheoryQuestions, removeSectionQuestion, sectionsKey, type Section, type TheoryQuestion,
} from '@/features/staff/placement-content/api';
import { ConfirmedAction, DeleteAction } from '../rowActions';
import { SectionDialog } from './SectionDialog';
import { TheoryQuestionDialog } from './TheoryQuestionDialog';
import { ProblemPickerDialog } from './ProblemPickerDialog';
import { UploadQuestionsDialog } from './UploadQuestionsDialog';
import { useQuestionUpload } from './useQuestionUpload';

const one = (v: string | string[] | undefined) => ((Array.isArray(v) ? v[0] : v) ?? '').trim();

function SectionQuestions({ section, onEdit, onChanged }: { section: Section; onEdit: (q: TheoryQuestion) => void; onChanged: () => void }) {
  const theory = section.source === 'THEORY';
  const ids = section.questionIds;
  const items = useQuery({
    queryKey: ['staff', 'placement', 'section-questions', section.id, ids],
    queryFn: async () =>
      theory ? (await fetchTheoryQuestions(ids)).map((q) => ({ id: q.id, title: q.question, question: q as TheoryQuestion | null })) : (await fetchProblemsById(ids)).map((p) => ({ id: p.id, title: p.name, question: null })),
    enabled: ids.length > 0,
  });
  if (!ids.length) return <Text size="sm" c="dimmed">No questions in this section yet.</Text>;
  if (items.isLoading) return <LoadingState label="Loading questions" />;
  if (items.isError) return <ErrorState message={errorText(items.error)} onRetry={() => void items.refetch()} />;
  return (
    <Stack gap={6}>
      {(items.data ?? []).map((q, i) => (
        <Group key={q.id} justify="space-between" wrap="nowrap">
          <Text size="sm">{`${i + 1}. ${q.title || '—'}`}</Text>
          <Group gap={4} wrap="nowrap">
            {q.question ? (
              <Button size="xs" variant="subtle" leftSection={<IconPencil size={14} />} onClick={() => q.question && onEdit(q.question)}>
                Edit
              </Button>
            ) : null}
            <ConfirmedAction
              tooltip="Remove"
              label={`Remove question ${i + 1}`}
              icon={<IconTrash size={iconSize.inline} />}
              color="red"
              title="Remove Question"
              message="Remove this question from the section?"
              confirmLabel="Remove"
              danger
              run={() => removeSectionQuestion(section.id, q.id)}
              successText="Question deleted successfully"
              onDone={onChanged}
            />
          </Group>
        </Group>
      ))}
    </Stack>
  );
}

export default function QuestionsPage() {
  const router = useRouter();
  const id = one(router.query.id);
  const ready = router.isReady && Boolean(id);
  const queryClient = useQueryClient();
  const { showToast } = useToast();
  const test = useQuery({ queryKey: ['staff', 'placement', 'test', id], queryFn: () => fetchPrepTest(id), enabled: ready });
  const sections = useQuery({ queryKey: sectionsKey(id), queryFn: () => fetchSections(id), enabled: ready });
  usePageTitle(test.data?.title || 'Placement Preparation Questions');
  const [sectionDialog, setSectionDialog] = useState<{ editing: Section | null } | null>(null);
  const [question, setQuestion] = useState<{ section: Section; editing: TheoryQuestion | null } | null>(null);
  const [problems, setProblems] = useState<Section | null>(null);
  const [uploading, setUploading] = useState(false);
  const [sampleBusy, setSampleBusy] = useState(false);
  const refresh = () => void queryClient.invalidateQueries({ queryKey: ['staff', 'placement'] });
  const upload = useQuestionUpload(refresh);

  const sample = async () => {
    setSampleBusy(true);
    try {
      await exportFile(await fetchSampleSheet(), 'bulk_theory_questions.xlsx', showToast);
    } catch {
      showToast('error', uploadTexts.sampleFailed);
    } finally {
      setSampleBusy(false);
    }
  };

  if (router.isReady && !id) return <ErrorState title="No test chosen" message="Open the questions from the list of preparation tests." />;
  const list = sections.data ?? [];
  return (
    <>
      <PageHeader
        title={test.data?.title || 'Placement Preparation'}
        description="Sections and questions of this preparation test."
        actions={
          <>
            <Button variant="default" leftSection={<IconDownload size={16} />} loading={sampleBusy} onClick={() => void sample()}>
              Download Sample File
            </Button>
            <Button variant="default" leftSection={<IconUpload size={16} />} onClick={() => setUploading(true)} disabled={upload.following}>
              Upload Questions
            </Button>
            <Button leftSection={<IconPlus size={16} />} onClick={() => setSectionDialog({ editing: null })}>
              Add Section
            </Button>
          </>
        }
      />
      {upload.following ? (
        <Alert mb="md" icon={<Loader size="xs" />} title="Uploading questions">
          The questions are being added in the background. This page checks every few seconds.
        </Alert>
      ) : null}
      {sections.isLoading || !router.isReady ? (
        <LoadingState label="Loading sections" />
      ) : sections.isError ? (
        <ErrorState message={errorText(sections.error)} onRetry={() => void sections.refetch()} />
      ) : list.length === 0 ? (
        <EmptyState title="No sections yet" message="Add a section, then its questions." />
      ) : (
        <Stack gap="md">
          {list.map((s) => (
            <SectionCard
              key={s.id}
              title={
                <Group gap="xs">
                  <Text fw={600}>{s.title}</Text>
                  <StatusBadge tone="info">{s.source}</StatusBadge>
                  <StatusBadge tone={s.marking === 'NEGATIVE' ? 'warning' : 'neutral'}>{s.marking === 'NEGATIVE' ? `NEGATIVE −${s.negativeMarks}` : 'NORMAL'}</StatusBadge>
                </Group>
              }
              actions={
                <Group gap={4} wrap="nowrap">
                  <Button size="xs" variant="light" leftSection={<IconPlus size={14} />} onClick={() => (s.source === 'THEORY' ? setQuestion({ section: s, editing: null }) : setProblems(s))}>
                    {s.source === 'THEORY' ? 'Add Question' : 'Add Problems'}
                  </Button>
                  <Button size="xs" variant="subtle" leftSection={<IconPencil size={14} />} onClick={() => setSectionDialog({ editing: s })}>
                    Edit
                  </Button>
                  <DeleteAction thing="section" successText="Section deleted successfully" onDelete={() => deleteSection(id, s)} onDone={refresh} />
                </Group>
              }
            >
              {s.description ? (
                <Text size="sm" c="dimmed" mb="xs">
                  {s.description}
                </Text>
              ) : null}
              <SectionQuestions section={s} onEdit={(q) => setQuestion({ section: s, editing: q })} onChanged={refresh} />
            </SectionCard>
          ))}
        </Stack>
      )}
      <SectionDialog placementId={id} editing={sectionDialog?.editing ?? null} opened={sectionDialog !== null} onClose={() => setSectionDialog(null)} onSaved={refresh} />
      <TheoryQuestionDialog sectionId={question?.section.id ?? ''} editing={question?.editing ?? null} opened={question !== null} onClose={() => setQuestion(null)} onSaved={refresh} />
      <ProblemPickerDialog sectionId={problems?.id ?? ''} present={problems?.questionIds ?? []} opened={problems !== null} onClose={() => setProblems(null)} onSaved={refresh} />
      <UploadQuestionsDialog sections={list} opened={uploading} onClose={() => setUploading(false)} upload={upload.upload} />
    </>
  );
}
