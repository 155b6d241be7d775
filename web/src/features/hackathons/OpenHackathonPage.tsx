// One contest: what it is, when it runs, its problems and rules, and the way in while it is open.
import { useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Alert, Button, Group, List, SimpleGrid, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { setProblems } from '@/store/hackathonSlice';
import {
  attemptStatus, contestOf, durationText, fetchHackathon, hackathonState, scheduleLines, startHackathon, type Hackathon,
} from '@/features/hackathons';
import { contestLayoutHref, queryText, resultHrefFor } from './links';
import { useNow } from './useNow';

const isNotFound = (e: unknown) => (e as { response?: { status?: number } } | null)?.response?.status === 404;

/** The rules every contest runs by, as the contest layout enforces them. */
const rules = (minutes: number) =>
  minutes > 0
    ? [
        `The timer runs for ${minutes} minutes from the moment you start and does not pause.`,
        'Problems come one after another: each submission moves you to the next problem.',
        'Submitting the last problem ends your attempt.',
        'When the timer reaches zero, your attempt ends on its own.',
      ]
    : [
        'Problems come one after another: each submission moves you to the next problem.',
        'Submitting the last problem ends your attempt.',
        'This contest sets no time limit: your attempt stays open until you submit it.',
      ];

function EntryCard({ h, now }: { h: Hackathon; now: number }) {
  const router = useRouter();
  const dispatch = useAppDispatch();
  const role = Number(useAppSelector((s) => s.userData.role_id)) || 0;
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const state = hackathonState(h, now);
  const attempt = attemptStatus(h);

  const enter = async () => {
    setBusy(true);
    try {
      const reply = await startHackathon(h.id);
      const opens = h.problemsReadable && h.questions.length > 0 && reply.attachmentId !== null;
      if (reply.message) showToast(opens ? 'success' : 'info', reply.message);
      else if (!opens) showToast('error', 'This contest has no problems to open.');
      if (!opens) return;
      dispatch(setProblems(contestOf(h, reply.attachmentId!)));
      await router.push(contestLayoutHref(role, reply.attachmentId!, h.id));
    } catch (e) {
      showToast('error', errorText(e));
    } finally {
      setBusy(false);
    }
  };

  if (state === 'Upcoming')
    return (
      <Alert color="blue" title="Not open yet">
        The contest will open at the scheduled time. Set a reminder so you don&apos;t miss it.
      </Alert>
    );
  if (state === 'Ended')
    return (
      <SectionCard title="Contest ended">
        <Button component={Link} href={resultHrefFor(role, h.id)} variant="light">
          View result
        </Button>
      </SectionCard>
    );
  const resume = attempt === 'started';
  return (
    <SectionCard>
      <Group justify="space-between" wrap="wrap">
        <Text>{resume
            ? "You've already started this attempt — finish what you started."
            : h.allowed_time > 0
              ? `Once you start, the timer runs for ${h.allowed_time} minutes.`
              : 'This contest sets no time limit: your attempt stays open until you submit it.'}</Text>
        <Button onClick={() => void enter()} loading={busy}>
          {resume ? 'Resume contest' : 'Start contest'}
        </Button>
      </Group>
    </SectionCard>
  );
}

function ContestDetails({ h, now }: { h: Hackathon; now: number }) {
  const state = hackathonState(h, now);
  return (
    <Stack gap="lg">
      <PageHeader title={h.name || 'Hackathon'} actions={<StatusBadge tone={state === 'Ongoing' ? 'success' : state === 'Upcoming' ? 'info' : 'neutral'}>{state}</StatusBadge>} />
      {h.description ? (
        <SectionCard title="About">
          <Text style={{ whiteSpace: 'pre-wrap' }}>{h.description}</Text>
        </SectionCard>
      ) : null}
      <SimpleGrid cols={{ base: 1, sm: 2 }}>
        <SectionCard title="Schedule">
          {scheduleLines(h).map((l) => (
            <Text key={l}>{l}</Text>
          ))}
        </SectionCard>
        <SectionCard title="Duration">
          <Text>{durationText(h.allowed_time)}</Text>
        </SectionCard>
      </SimpleGrid>
      <SectionCard title="Problems">
        {h.question_list.length ? (
          <List type="ordered" spacing={4}>
            {h.question_list.map((name, i) => (
              <List.Item key={`${i}-${name}`}>{name}</List.Item>
            ))}
          </List>
        ) : (
          <Text c="dimmed">No problems listed.</Text>
        )}
      </SectionCard>
      <SectionCard title="Rules">
        <List spacing={4}>
          {rules(h.allowed_time).map((r) => (
            <List.Item key={r}>{r}</List.Item>
          ))}
          {typeof h.raw.rules === 'string' && h.raw.rules.trim() ? (
            <List.Item>
              <Text span style={{ whiteSpace: 'pre-wrap' }}>{h.raw.rules}</Text>
            </List.Item>
          ) : null}
        </List>
      </SectionCard>
      <EntryCard h={h} now={now} />
    </Stack>
  );
}

export default function OpenHackathonPage() {
  const router = useRouter();
  const id = queryText(router.query.hackathonId);
  const now = useNow();
  const contest = useQuery({
    queryKey: ['hackathons', 'one', id],
    queryFn: () => fetchHackathon(id),
    enabled: router.isReady && Boolean(id),
    retry: (n, e) => !isNotFound(e) && n < 1,
  });
  usePageTitle(contest.data?.name || 'Hackathon');
  let body;
  if (!router.isReady || (id && contest.isLoading)) body = <LoadingState label="Loading hackathon…" />;
  else if (!id || contest.data === null || (contest.isError && isNotFound(contest.error)))
    body = <EmptyState title="Hackathon Not Found" message="The contest may have been removed, or the link is old." />;
  else if (contest.isError) body = <ErrorState message={errorText(contest.error)} onRetry={() => void contest.refetch()} retrying={contest.isFetching} />;
  else if (contest.data) body = <ContestDetails h={contest.data} now={now} />;
  return <section className="hackathon-page">{body}</section>;
}
