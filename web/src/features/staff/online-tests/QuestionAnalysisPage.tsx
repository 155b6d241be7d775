import { useQuery } from '@tanstack/react-query';
import { Alert, Group, Progress, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, TabSet, usePageTitle } from '@/ui';
import { errorText } from '@/lib/api/errorText';
import { analyseQuestion, fetchQuestionSummary, needsAttentionText, percentText, type QuestionAnalysis, type QuestionSummary } from '@/features/staff/online-tests';
import { invalidTestIdText, useTestIdParam } from './useTestIdParam';

function QuestionCard({ q, a, n }: { q: QuestionSummary; a: QuestionAnalysis; n: number }) {
  return (
    <SectionCard>
      <Stack gap="xs">
        <Group justify="space-between" align="flex-start" wrap="nowrap">
          <Text fw={600} style={{ whiteSpace: 'pre-wrap' }}>{`${n}. ${q.text}`}</Text>
          <StatusBadge tone={a.area === 'problem' ? 'danger' : 'success'}>{`${percentText(Math.round(a.correctShare * 10) / 10)} Correct`}</StatusBadge>
        </Group>
        {a.needsAttention ? (
          <Alert color="orange" title="Needs Attention">
            {needsAttentionText}
          </Alert>
        ) : null}
        {q.options.map((o, i) => {
          const wrongPick = a.commonWrong.includes(i);
          const share = Math.round(a.optionShares[i] * 10) / 10;
          return (
            <Stack key={i} gap={2} data-common-wrong={wrongPick || undefined}>
              <Group justify="space-between" wrap="nowrap">
                <Text size="sm" c={wrongPick ? 'red' : undefined} fw={o.correct ? 600 : undefined} style={{ whiteSpace: 'pre-wrap' }}>
                  {`${String.fromCharCode(65 + i)}. ${o.text}`}
                  {o.correct ? ' (correct answer)' : wrongPick ? ' (most common incorrect answer)' : ''}
                </Text>
                <Text size="sm" c={wrongPick ? 'red' : 'dimmed'}>
                  {percentText(share)}
                </Text>
              </Group>
              <Progress value={share} color={o.correct ? 'green' : wrongPick ? 'red' : 'gray'} aria-label={`Option ${String.fromCharCode(65 + i)}: ${percentText(share)}`} />
            </Stack>
          );
        })}
        <Text size="xs" c="dimmed">{`${q.correct} correct · ${q.wrong} wrong · ${q.unattempted} unattempted`}</Text>
      </Stack>
    </SectionCard>
  );
}

function Questions({ items }: { items: { q: QuestionSummary; a: QuestionAnalysis; n: number }[] }) {
  if (items.length === 0) return <EmptyState title="No questions here" />;
  return (
    <Stack gap="sm" mt="sm">
      {items.map((it) => (
        <QuestionCard key={it.q.id} {...it} />
      ))}
    </Stack>
  );
}

export default function QuestionAnalysisPage() {
  usePageTitle('Question Analysis');
  const { ready, id } = useTestIdParam();
  const summary = useQuery({ queryKey: ['staff-tests', 'question-summary', id], queryFn: () => fetchQuestionSummary(id), enabled: Boolean(id), retry: false });

  if (!ready) return <LoadingState label="Loading" />;
  if (!id) return <ErrorState title={invalidTestIdText} />;
  const header = <PageHeader title="Question Analysis" description="How students answered each question of this test." />;
  if (summary.isLoading || summary.isError) {
    return (
      <>
        {header}
        {summary.isLoading ? (
          <LoadingState label="Loading the analysis" />
        ) : (
          <ErrorState title="Could not load the analysis" message={errorText(summary.error)} onRetry={() => void summary.refetch()} retryLabel="Retry" />
        )}
      </>
    );
  }

  const all = (summary.data ?? []).map((q, i) => ({ q, a: analyseQuestion(q), n: i + 1 }));
  const problems = all.filter((it) => it.a.area === 'problem');
  const well = all.filter((it) => it.a.area === 'well');
  return (
    <>
      {header}
      <TabSet
        tabs={[
          { value: 'all', label: `All Questions (${all.length})`, content: <Questions items={all} /> },
          { value: 'problem', label: `Problem Areas (${problems.length})`, content: <Questions items={problems} /> },
          { value: 'well', label: `Well Understood (${well.length})`, content: <Questions items={well} /> },
        ]}
      />
    </>
  );
}
