// Step 1: what the interview asks — an HR or technical set, or questions from the learner's résumé.
import { useEffect, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Alert, Button, Card, FileButton, Group, Loader, SegmentedControl, SimpleGrid, Stack, Text, Title, UnstyledButton } from '@mantine/core';
import { EmptyState, LoadingState, SectionCard, StatusBadge } from '@/ui';
import { IconCheck, IconFileCv, IconUpload, iconSize } from '@/ui/icons';
import { errorText, serverMessageOr } from '@/lib/api/errorText';
import { currentUserId } from '@/lib/auth/currentUser';
import { pdfText } from '@/features/research/extract';
import { fetchQuestionSets, hiringQuestions, type QuestionSet } from '@/features/interview/ai';
import { mockModes, type MockKind } from '@/features/interview/modes';
import { hasInterviewMaterial, resumeText } from '@/features/interview/resumeText';
import { storeChoice, type StoredChoice } from '@/features/interview/session';
import { useResumes } from '@/features/resume/useResumes';

export const redirectDelayMs = 4000;

export function LoadFailure({ message }: { message: string }) {
  useEffect(() => {
    const t = setTimeout(() => window.location.reload(), redirectDelayMs);
    return () => clearTimeout(t);
  }, []);
  return (
    <Alert color="red" title={message} className="interview-load-failure">
      You will be redirected to welcome page
    </Alert>
  );
}

export const summaryLine = (n: number) => `${n} questions · 2 min to prepare and 1 min to answer each`;

interface Props {
  initialKind: MockKind;
  resumeId: string;
  onChosen: (c: StoredChoice) => void;
}

export function ChoiceStep({ initialKind, resumeId, onChosen }: Props) {
  const [kind, setKind] = useState<MockKind>(resumeId ? 'hiring' : initialKind);
  return (
    <Stack gap="md">
      <Title order={1} fz="h2">Choose your interview</Title>
      <SegmentedControl
        value={kind}
        onChange={(v) => setKind(v as MockKind)}
        data={mockModes.map((m) => ({ value: m.kind, label: `${m.title} · ${m.difficulty}` }))}
        aria-label="Interview kind"
      />
      {kind === 'hiring' ? <HiringChoice resumeId={resumeId} onChosen={onChosen} /> : <SetChoice key={kind} kind={kind} onChosen={onChosen} />}
    </Stack>
  );
}

function SetChoice({ kind, onChosen }: { kind: 'hr' | 'tech'; onChosen: Props['onChosen'] }) {
  const userId = currentUserId();
  const sets = useQuery({ queryKey: ['interview', 'sets', kind, userId || null], queryFn: () => fetchQuestionSets(kind), retry: false });
  const [picked, setPicked] = useState<number | null>(null);
  const mode = mockModes.find((m) => m.kind === kind)!;
  if (sets.isLoading) return <LoadingState label="Loading question sets" />;
  if (sets.isError) return <LoadFailure message={errorText(sets.error)} />;
  const list: QuestionSet[] = sets.data ?? [];
  if (!list.length) return <EmptyState title="No mock interviews available for this selection." />;
  const chosen = picked === null ? null : list[picked];
  return (
    <Stack gap="md">
      <SimpleGrid cols={{ base: 1, sm: 2, md: 3 }}>
        {list.map((s, i) => (
          <UnstyledButton key={s.id} onClick={() => setPicked(i)} aria-pressed={picked === i} className="question-set">
            <Card withBorder padding="md" style={picked === i ? { borderColor: 'var(--mantine-primary-color-filled)' } : undefined}>
              <Group justify="space-between" wrap="nowrap">
                <Text fw={600}>{s.title}</Text>
                {picked === i ? <IconCheck size={iconSize.inline} aria-hidden /> : null}
              </Group>
              <Text size="sm" c="dimmed">{`${s.questions.length} questions`}</Text>
              <Text size="sm" c="dimmed">{`up to ${3 * s.questions.length} min`}</Text>
            </Card>
          </UnstyledButton>
        ))}
      </SimpleGrid>
      <Group justify="space-between">
        <Text c="dimmed">{chosen ? summaryLine(chosen.questions.length) : 'Select a question set to continue'}</Text>
        <Button
          disabled={!chosen}
          onClick={() => {
            if (!chosen || picked === null) return;
            const c = { questionType: mode.questionType, category: kind === 'hr' ? 'HR' : 'TECHNICAL', mockInterviewIndex: picked, mockInterviewTitle: chosen.title, questions: chosen.questions };
            storeChoice(c);
            onChosen(c);
          }}
        >
          Continue to device check
        </Button>
      </Group>
    </Stack>
  );
}

type Source = { kind: 'resume'; id: string } | { kind: 'upload'; name: string; text: string } | null;

function HiringChoice({ resumeId, onChosen }: { resumeId: string; onChosen: Props['onChosen'] }) {
  const resumes = useResumes();
  const [source, setSource] = useState<Source>(resumeId ? { kind: 'resume', id: resumeId } : null);
  const [reading, setReading] = useState(false);
  const [uploadError, setUploadError] = useState<string | null>(null);
  const [generating, setGenerating] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const resetRef = useRef<() => void>(null);

  const upload = async (file: File | null) => {
    resetRef.current?.();
    if (!file) return;
    setUploadError(null);
    if (file.type !== 'application/pdf' && !file.name.toLowerCase().endsWith('.pdf')) {
      setUploadError('Please upload your resume as a PDF');
      return;
    }
    setReading(true);
    try {
      const t = await pdfText(await file.arrayBuffer());
      if (!t.trim()) throw new Error('no text');
      setSource({ kind: 'upload', name: file.name, text: t });
    } catch {
      setUploadError('Resume upload failed');
    } finally {
      setReading(false);
    }
  };

  const selectedRow = source?.kind === 'resume' ? resumes.rows.find((r) => String(r.record.id) === source.id) : undefined;
  const selectedText = source?.kind === 'upload' ? source.text : selectedRow?.read.ok && hasInterviewMaterial(selectedRow.read.resume) ? resumeText(selectedRow.read.resume) : '';

  const go = async () => {
    if (!selectedText) return;
    setGenerating(true);
    setFailure(null);
    try {
      const questions = await hiringQuestions(selectedText);
      if (!questions.length) {
        setFailure('No questions found');
        return;
      }
      const c = { questionType: 'HIRING', category: 'HIRING', mockInterviewIndex: 0, mockInterviewTitle: 'AI Resume Interview', questions };
      storeChoice(c);
      onChosen(c);
    } catch (e) {
      setFailure(serverMessageOr(e, errorText(e)));
    } finally {
      setGenerating(false);
    }
  };

  if (failure && failure !== 'No questions found') return <LoadFailure message={failure} />;
  return (
    <Stack gap="md">
      <SectionCard title="Your resumes">
        {resumes.loading ? (
          <LoadingState />
        ) : !resumes.rows.length ? (
          <Text c="dimmed">No resumes yet. Upload one below.</Text>
        ) : (
          <Stack gap="sm">
            {resumes.rows.map((r) => {
              const usable = r.read.ok && hasInterviewMaterial(r.read.resume);
              const on = source?.kind === 'resume' && source.id === String(r.record.id);
              return (
                <Group key={String(r.record.id)} justify="space-between" wrap="nowrap" className="interview-resume">
                  <Stack gap={0}>
                    <Group gap="xs">
                      <IconFileCv size={iconSize.inline} aria-hidden />
                      <Text fw={600}>{r.title}</Text>
                      {on ? <StatusBadge tone="success">Selected</StatusBadge> : null}
                    </Group>
                    {!usable ? <Text size="sm" c="dimmed">Add your experience, projects or skills so Velda has something to ask about</Text> : null}
                  </Stack>
                  <Button size="xs" variant={on ? 'filled' : 'light'} disabled={!usable} onClick={() => setSource({ kind: 'resume', id: String(r.record.id) })} aria-label={`Use this resume: ${r.title}`}>
                    Use this resume
                  </Button>
                </Group>
              );
            })}
          </Stack>
        )}
      </SectionCard>
      <SectionCard title="Or upload a resume">
        <Group gap="sm">
          <FileButton onChange={(f) => void upload(f)} accept="application/pdf" resetRef={resetRef}>
            {(props) => (
              <Button {...props} variant="light" leftSection={reading ? <Loader size="xs" /> : <IconUpload size={16} aria-hidden />} disabled={reading}>
                {reading ? 'Reading your resume…' : source?.kind === 'upload' ? 'Resume ready · click to replace' : 'Upload resume (PDF)'}
              </Button>
            )}
          </FileButton>
          {source?.kind === 'upload' ? <Text size="sm" c="dimmed">{source.name}</Text> : null}
        </Group>
        {uploadError ? <Text c="red" size="sm" mt="xs" role="alert">{uploadError}</Text> : null}
      </SectionCard>
      {failure ? <Alert color="orange">{failure}</Alert> : null}
      <Group justify="space-between">
        <Text c="dimmed">{generating ? 'Generating personalised questions from your resume…' : 'Questions are generated from your resume'}</Text>
        <Button disabled={!selectedText || generating} loading={generating} onClick={() => void go()}>
          Continue to device check
        </Button>
      </Group>
    </Stack>
  );
}
