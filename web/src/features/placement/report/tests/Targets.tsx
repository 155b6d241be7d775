import { Group, Stack, Text } from '@mantine/core';
import { kinds, entryAccuracy, entryScore, type Kind } from '@/features/placement/catalogue';
import type { Targets as PinnedTargets } from '@/features/placement/queries';
import { isGone, kindWords } from '@/features/placement/overview/figures';
import { num, text } from '@/features/placement/records';
import { targetAdvice, type TopicScore } from '@/features/placement/report/tests/tests';
import { loadOf, ReportSection } from '../ReportSection';
import { useTargetStats, useTargets } from './data';
import { BandBadge, whole } from './parts';

export function TargetsSection({ area, topics, topicsLoad }: { area: Kind | null; topics: TopicScore[]; topicsLoad: { isLoading: boolean; isError: boolean; refetch: () => unknown } }) {
  const targets = useTargets();
  const t = targets.data as PinnedTargets | undefined;
  const pinned = kinds.filter((k) => t?.[k] && (!area || area === k));
  const ids = pinned.map((k) => String(t?.[k]?.com_id));
  const stats = useTargetStats(ids);
  return (
    <ReportSection
      title="Your targets"
      load={loadOf(targets, topicsLoad, { ...stats, isLoading: stats.isInitialLoading })}
      empty={!pinned.length}
      emptyText="No targets chosen yet. Choose a company, role or exam on the Overview."
    >
      <Stack gap="sm">
        {pinned.map((k, i) => {
          const entry = t?.[k];
          const s = stats.data?.get(ids[i]);
          const taken = num(s?.user_attempted_attachments) ?? 0;
          const offered = num(s?.total_attachments) ?? 0;
          const score = entryScore(s);
          const accuracy = entryAccuracy(s);
          const own = topics.filter((x) => x.company_id === ids[i]);
          return (
            <Group key={k} justify="space-between" wrap="wrap" className="report-target">
              <Stack gap={2}>
                <Text size="xs" c="dimmed">{kindWords[k]}</Text>
                <Text fw={600}>{text(entry?.com_name)}</Text>
                <Text size="sm">{isGone(entry) ? 'No longer offered.' : targetAdvice(taken, offered, own)}</Text>
              </Stack>
              <Group gap="lg">
                <Text size="sm">{`${taken} of ${offered} tests taken`}</Text>
                <Text size="sm">{accuracy === null ? 'Accuracy —' : `Accuracy ${whole(accuracy)}%`}</Text>
                {score !== null ? <BandBadge score={score} /> : <Text size="sm" c="dimmed">Not started</Text>}
              </Group>
            </Group>
          );
        })}
      </Stack>
    </ReportSection>
  );
}
