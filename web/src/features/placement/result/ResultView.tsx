// The result of one preparation-test attempt: score, accuracy, time, campus average, mastery,
// marks by topic, the answer review and "Up next". Opened with clr=t it records the result once.
import { useEffect, useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Alert, Anchor, Box, Group, SegmentedControl, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { DataTable, EmptyState, ErrorState, LoadingState, SectionCard, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { isFullTest, kinds, type Kind } from '@/features/placement/catalogue';
import {
  fetchAttemptResult, fetchCampusAverage, fetchNextTest, fetchPlacement, fetchTopicTests, recordResult,
} from '@/features/placement/attempts/attempts';
import { useTriedTopics } from '@/features/placement/queries';
import { num, text } from '@/features/placement/records';
import { accuracyOf, percentOf, readResult, reviewed, type ResultSection, type ReviewFilter } from '@/features/placement/result/result';
import { clockText } from '@/features/placement/runner/runner';
import { upNext } from '@/features/placement/upNext';
import { serverText } from '@/features/placement/runner/runner';

const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v) ?? '';
// one recording per attempt, even when the page renders twice before the address changes
const recorded = new Set<string>();

function Fact({ label, value, note }: { label: string; value: string; note?: string }) {
  return (
    <SectionCard>
      <Text size="sm" c="dimmed">{label}</Text>
      <Text fw={700} fz="xl">{value}</Text>
      {note ? <Text size="sm" c="dimmed">{note}</Text> : null}
    </SectionCard>
  );
}

const topicColumns: DataColumn<ResultSection>[] = [
  { key: 'title', header: 'Topic', render: (s) => s.title },
  { key: 'marks', header: 'Marks', render: (s) => `${s.marks} / ${s.maxMarks}` },
  { key: 'answered', header: 'Answered', render: (s) => `${s.answered} / ${s.total}` },
  { key: 'score', header: 'Score', render: (s) => (s.maxMarks > 0 ? `${Math.round((s.marks / s.maxMarks) * 100)}%` : '—') },
];

export function ResultView() {
  const router = useRouter();
  const q = router.query;
  const placementId = one(q.placementId);
  const attemptId = one(q.attemptId);
  const ctaId = one(q.cta_id);
  const roundType = one(q.round_type);
  const topicId = one(q.topic_id);
  // the attempt's own context, as the runner passed it on
  const asked = { topicName: one(q.topic_name), entryId: one(q.com_id), entryName: one(q.com_name), kind: one(q.module) };
  const reason = one(q.reason);
  const mb = num(one(q.mb));
  const clr = one(q.clr);
  const ready = router.isReady && Boolean(placementId && attemptId);
  const client = useQueryClient();
  const [filter, setFilter] = useState<ReviewFilter>('all');
  usePageTitle('Result');

  const result = useQuery({ queryKey: ['placement', 'result', placementId, attemptId], queryFn: () => fetchAttemptResult(placementId, attemptId), enabled: ready, retry: false });
  const test = useQuery({ queryKey: ['placement', 'runner-test', placementId], queryFn: () => fetchPlacement(placementId), enabled: ready, retry: false });
  // the campus average belongs to the topic test
  const average = useQuery({ queryKey: ['placement', 'campus-average', ctaId], queryFn: () => fetchCampusAverage(ctaId), enabled: ready && Boolean(ctaId), retry: false });
  const tried = useTriedTopics();
  const read = useMemo(() => (result.data ? readResult(result.data) : null), [result.data]);
  const score = read ? percentOf(read) : 0;
  const topicTests = useQuery({ queryKey: ['placement', 'topic-tests', topicId], queryFn: () => fetchTopicTests(topicId), enabled: ready && Boolean(topicId), retry: false });
  const next = useQuery({
    queryKey: ['placement', 'next-test', ctaId, roundType],
    queryFn: () => fetchNextTest(ctaId, roundType),
    enabled: ready && Boolean(ctaId) && Boolean(read) && score >= 65,
    retry: false,
  });

  // record the result for the learner's scores, then say so in the address
  useEffect(() => {
    if (!ready || clr !== 't' || !ctaId) return;
    const key = `${placementId}:${attemptId}`;
    const rewrite = () => {
      const query = { ...router.query, clr: 'fa' };
      void router.replace({ pathname: router.pathname, query }, undefined, { shallow: true });
    };
    if (recorded.has(key)) return;
    recorded.add(key);
    recordResult(ctaId, attemptId)
      .then(() => client.invalidateQueries({ queryKey: ['placement'] }))
      .catch((e) => console.warn('The result could not be recorded:', e))
      .finally(rewrite);
  }, [ready, clr, ctaId, placementId, attemptId, router, client]);

  if (router.isReady && !ready) return <EmptyState title="No result for this attempt" message="Open a result from your attempts." />;
  if (!ready || result.isLoading) return <LoadingState label="Loading the result…" />;
  if (result.isError) {
    return <ErrorState title="Couldn't load this result" message={serverText(result.error) ?? 'Check your connection and try again.'} onRetry={() => void result.refetch()} />;
  }
  if (!read) return <EmptyState title="No result for this attempt" message="It may still be in progress, or the link is old." />;

  const testName = text(test.data?.title ?? test.data?.placement_name ?? test.data?.name);
  const triedTopic = tried.data?.find((t) => String(t.topic_id) === topicId) ?? null;
  // the attempt's context first; the tried topics fill in what it lacks
  const topicName = asked.topicName || triedTopic?.topic_name || '';
  const topic = topicId && topicName ? { id: topicId, name: topicName } : null;
  const entryId = asked.entryId || (triedTopic ? String(triedTopic.company_id) : '');
  const entryName = asked.entryName || triedTopic?.company_name || '';
  const entry = entryId && entryName ? { id: entryId, name: entryName } : null;
  const kind = (kinds as string[]).includes(asked.kind) ? (asked.kind as Kind) : (triedTopic?.module ?? null);
  const fullTest = isFullTest(testName);
  const retake = { placementId, ctaId, roundType, topicId, topicName: topic?.name, entryId: entry?.id, entryName: entry?.name, kind };
  const others = (topicTests.data ?? [])
    .filter((t) => text(t.cta_id) !== ctaId && text(t.cta_round_type ?? t.round_type) !== 'INTERVIEW' && !isFullTest(t.title ?? t.cta_title))
    .map((t) => ({ name: text(t.title ?? t.cta_title) || 'another set', target: { ...retake, placementId: t.cta_attachment_id, ctaId: t.cta_id } }));
  const n = next.data;
  const suggestions = upNext({
    score,
    fullTest,
    exam: kind === 'SUBJECT',
    entry,
    topic,
    sectionShares: read.sections.map((s) => ({ title: s.title, share: s.maxMarks > 0 ? (s.marks / s.maxMarks) * 100 : 0 })),
    triedTopics: (tried.data ?? []).filter((t) => entry && String(t.company_id) === entry.id).map((t) => ({ id: String(t.topic_id), name: t.topic_name, mastery: t.mastery })),
    otherTests: others,
    nextTest: n && n.cta_id !== undefined && n.cta_id !== null
      ? { name: text(n.title ?? n.cta_title) || 'the next set', questions: num(n.questions ?? n.total_questions), minutes: num(n.given_time), target: { ...retake, placementId: n.cta_attachment_id, ctaId: n.cta_id } }
      : null,
    retake,
  });
  const accuracy = accuracyOf(read);
  const answeredCount = read.correct + read.wrong;
  const afterMastery = triedTopic ? Math.round(triedTopic.mastery) : null;
  const list = reviewed(read.questions.filter((x) => x.kind === 'mcq'), filter);
  const timeUp = reason === 'away' || reason === 'time' || read.timeUp;

  return (
    <Stack gap="md" p="md" maw={1100} mx="auto" className="placement-result">
      <Title order={1} fz="h2">{testName || 'Test result'}</Title>
      {timeUp ? (
        <Alert color="orange">{reason === 'away' ? 'Time ran out while you were away, so we submitted your saved answers.' : 'Submitted when time ran out.'}</Alert>
      ) : null}
      <SimpleGrid cols={{ base: 1, sm: 2, md: 4 }}>
        <Fact label="Test score" value={`${read.score} of ${read.maxScore} marks`} note={`${read.correct} correct · ${read.wrong} wrong · ${read.blank} blank`} />
        <Fact label="Accuracy (correct ÷ answered)" value={accuracy === null ? '—' : `${accuracy}%`} />
        <Fact
          label="Time used"
          value={read.seconds === null ? '—' : clockText(read.seconds)}
          note={read.seconds !== null && answeredCount > 0 ? `Per answered question ${clockText(Math.round(read.seconds / answeredCount))}` : 'Per answered question —'}
        />
        <Fact label="Campus average on this test" value={average.data === null || average.data === undefined ? '—' : `${Math.round(average.data)}%`} />
      </SimpleGrid>
      {mb !== null && afterMastery !== null ? <Text>{`${topic?.name ?? 'Topic'} mastery ${mb}% · now ${afterMastery}%`}</Text> : null}
      <SectionCard title="Marks by topic">
        <DataTable columns={topicColumns} rows={read.sections} rowKey={(s) => s.title} label="Marks by topic" emptyTitle="No marks yet" />
      </SectionCard>
      {read.sections.filter((s) => s.kind === 'coding').map((s) => (
        <SectionCard key={`code-${s.title}`} title={s.title}>
          {s.answered === 0 ? <Text c="dimmed">No code was submitted in this section.</Text> : <Text>{`${s.answered} of ${s.total} submitted · ${s.marks} of ${s.maxMarks} marks`}</Text>}
        </SectionCard>
      ))}
      {read.questions.some((x) => x.kind === 'mcq') ? (
        <SectionCard title="Answer review">
          <SegmentedControl
            value={filter}
            onChange={(v) => setFilter(v as ReviewFilter)}
            data={[{ value: 'all', label: 'All' }, { value: 'incorrect', label: 'Incorrect' }, { value: 'unanswered', label: 'Unanswered' }, { value: 'marked', label: 'Marked for review' }]}
            mb="sm"
          />
          <Stack gap="sm">
            {list.map((x, i) => (
              <Box key={`${x.section}-${x.id}-${i}`} className="review-question">
                <Group gap="xs" mb={4}>
                  <StatusBadge tone={x.correct ? 'success' : x.answered ? 'danger' : 'neutral'}>{x.correct ? 'Correct' : x.answered ? 'Wrong' : 'Blank'}</StatusBadge>
                  <Text fw={500} style={{ whiteSpace: 'pre-wrap' }}>{x.text}</Text>
                </Group>
                <Stack gap={2} ps="md">
                  {x.options.map((o) => (
                    <Text key={o.id} size="sm" c={o.correct ? 'green' : o.chosen ? 'red' : undefined}>
                      {o.text}
                      {o.chosen && o.correct ? ' — Your answer · correct' : o.chosen ? ' — Your answer' : o.correct ? ' — Correct answer (missed)' : ''}
                    </Text>
                  ))}
                  {x.why ? <Text size="sm" c="dimmed">{`Why: ${x.why}`}</Text> : null}
                </Stack>
              </Box>
            ))}
            {!list.length ? <Text c="dimmed">No questions here.</Text> : null}
          </Stack>
        </SectionCard>
      ) : null}
      <SectionCard title="Up next">
        <SimpleGrid cols={{ base: 1, sm: 3 }}>
          {suggestions.map((s) => (
            <Anchor key={s.href} component={Link} href={s.href} underline="never" className="up-next">
              <Text fw={600}>{s.title}</Text>
              <Text size="sm" c="dimmed">{s.note}</Text>
            </Anchor>
          ))}
        </SimpleGrid>
      </SectionCard>
    </Stack>
  );
}
