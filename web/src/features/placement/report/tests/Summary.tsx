import { SimpleGrid, Stack, Text } from '@mantine/core';
import { ErrorState, SkeletonLines } from '@/ui';
import { num } from '@/features/placement/records';
import { testSummary, testTotals, type EntryAverage, type MyScore, type TopicScore } from '@/features/placement/report/tests/tests';
import type { SectionLoad } from '../ReportSection';
import { Figure, whole } from './parts';

export function Summary({ load, scores, topics, entries, rankings, allAreas }: {
  load: SectionLoad; scores: MyScore[]; topics: TopicScore[]; entries: EntryAverage[] | undefined; rankings: unknown; allAreas: boolean;
}) {
  if (load.isError) return <ErrorState title="We couldn't load your test totals." onRetry={load.retry} retryLabel="Try again" />;
  if (load.isLoading) return <SkeletonLines lines={3} />;
  const totals = testTotals(scores, topics);
  const offeredByEntries = entries ? entries.reduce((a, e) => a + e.testsOnOffer, 0) : null;
  const offered = allAreas ? num((rankings as { total_tests?: unknown } | undefined)?.total_tests) ?? offeredByEntries : offeredByEntries;
  return (
    <Stack gap="md" mb="lg">
      <Text className="tests-summary">{testSummary(totals, topics)}</Text>
      <SimpleGrid cols={{ base: 2, md: 4 }}>
        <Figure title="Test average" value={whole(totals.average)} />
        <Figure title="Tests taken" value={totals.tests} note={offered !== null ? `of ${offered} on offer` : undefined} />
        <Figure title="Accuracy" value={totals.accuracy === null ? '—' : `${Math.round(totals.accuracy)}%`} note="Right answers of those you answered" />
        <Figure title="Strong topics" value={`${totals.strongTopics} of ${totals.topics}`} note="Topics at 65% or more" />
      </SimpleGrid>
    </Stack>
  );
}
