// "Your result": the learner's attempts of one contest, each problem with what was submitted for
// it, and every submission's code in the attempt's code viewer.
import { useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Button, Group, Stack, Table, Text } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { AttemptCodeViewer } from '@/features/practice/AttemptCodeViewer';
import { formatTestDate } from '@/features/online-tests/dates';
import { fetchAttemptSubmissions, type PastSubmission } from '@/features/practice';
import { fetchAttempts, fetchHackathon, type HackathonAttempt } from '@/features/hackathons';
import { queryText } from './links';

function AttemptCard({ attempt, index, names, onView }: { attempt: HackathonAttempt; index: number; names: string[]; onView: () => void }) {
  const subs = useQuery({
    queryKey: ['hackathons', 'attempt', attempt.attachmentId, 'submissions'],
    queryFn: () => fetchAttemptSubmissions(attempt.attachmentId),
  });
  // Submissions follow the contest's order, one position per problem.
  const rows = names.map((name, i) => ({ name, submission: subs.data?.[i] as PastSubmission | undefined }));
  let table;
  if (subs.isLoading) table = <LoadingState label="Loading submissions..." />;
  else if (subs.isError) table = <ErrorState message="Failed to fetch submissions" onRetry={() => void subs.refetch()} retrying={subs.isFetching} />;
  else
    table = (
      <Table aria-label={`Attempt ${index + 1} problems`} verticalSpacing="xs">
        <Table.Thead>
          <Table.Tr>
            <Table.Th>Problem</Table.Th>
            <Table.Th>Submission</Table.Th>
            <Table.Th>Language</Table.Th>
          </Table.Tr>
        </Table.Thead>
        <Table.Tbody>
          {rows.map((r, i) => (
            <Table.Tr key={`${i}-${r.name}`}>
              <Table.Td>{r.name}</Table.Td>
              <Table.Td>
                {r.submission ? (
                  <StatusBadge tone={r.submission.passed ? 'success' : 'danger'}>{r.submission.passed ? 'Accepted' : 'Failed'}</StatusBadge>
                ) : (
                  <Text size="sm" c="dimmed">Not submitted</Text>
                )}
              </Table.Td>
              <Table.Td>{r.submission?.language || '—'}</Table.Td>
            </Table.Tr>
          ))}
        </Table.Tbody>
      </Table>
    );
  return (
    <SectionCard
      title={`Attempt ${index + 1}`}
      actions={
        <Group gap="xs">
          <StatusBadge tone={attempt.status === 'ended' ? 'success' : 'warning'}>{attempt.status === 'ended' ? 'Done' : 'In progress'}</StatusBadge>
          <Button size="xs" variant="light" onClick={onView}>
            View code
          </Button>
        </Group>
      }
    >
      <Stack gap="xs">
        {attempt.startedAt && formatTestDate(attempt.startedAt) ? <Text size="sm" c="dimmed">{`Started ${formatTestDate(attempt.startedAt)}`}</Text> : null}
        {table}
      </Stack>
    </SectionCard>
  );
}

export default function HackathonResultPage() {
  usePageTitle('Your result');
  const router = useRouter();
  const id = queryText(router.query.hackathonId);
  const ready = router.isReady && Boolean(id);
  const attempts = useQuery({ queryKey: ['hackathons', 'details', id], queryFn: () => fetchAttempts(id), enabled: ready });
  const contest = useQuery({ queryKey: ['hackathons', 'one', id], queryFn: () => fetchHackathon(id), enabled: ready });
  const [viewing, setViewing] = useState<string | null>(null);

  let body;
  if (router.isReady && !id) body = <EmptyState title="Hackathon Not Found" />;
  else if (attempts.isError || contest.isError)
    body = (
      <ErrorState
        message="Failed to fetch submissions"
        onRetry={() => {
          void attempts.refetch();
          void contest.refetch();
        }}
      />
    );
  else if (!attempts.data || contest.data === undefined) body = <LoadingState label="Loading your result…" />;
  else if (!attempts.data.length) body = <EmptyState title="No attempts yet" message="Start the contest from its page to see your result here." />;
  else
    body = (
      <Stack gap="md">
        {attempts.data.map((a, i) => (
          <AttemptCard key={a.attachmentId} attempt={a} index={i} names={contest.data?.question_list ?? []} onView={() => setViewing(a.attachmentId)} />
        ))}
      </Stack>
    );
  return (
    <section className="hackathon-result-page">
      <PageHeader title="Your result" description={contest.data?.name} />
      {body}
      <AttemptCodeViewer opened={viewing !== null} onClose={() => setViewing(null)} attachmentId={viewing ?? ''} hackathonId={id} />
    </section>
  );
}
