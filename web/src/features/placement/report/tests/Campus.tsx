import { Group, SimpleGrid, Stack, Text } from '@mantine/core';
import { StatusBadge } from '@/ui';
import { currentUserId } from '@/lib/auth/currentUser';
import { aheadOf, readBoard } from '@/features/placement/overview/leaderboard';
import { num } from '@/features/placement/records';
import { campusComparison, type CampusTopic, type TopicScore } from '@/features/placement/report/tests/tests';
import { ReportSection, type SectionLoad } from '../ReportSection';
import { counted } from '@/lib/counted';

const signed = (d: number) => `${d > 0 ? '+' : ''}${d}`;

export function CampusSection({ topics, campus, rankings, average, load }: {
  topics: TopicScore[]; campus: CampusTopic[]; rankings: unknown; average: number | null; load: SectionLoad;
}) {
  const board = readBoard(rankings, 'top', 'top', currentUserId());
  const me = board.me;
  const ranked = Boolean(me && me.rank > 0 && me.tests >= board.minTests);
  const n = board.rankedTotal;
  const campusAverage = num((rankings as { campus_average?: unknown } | undefined)?.campus_average);
  const { lead, trail } = campusComparison(topics, campus);
  const lines = [
    ranked
      ? `You are #${me?.rank} of ${counted(n, 'ranked student')} on your campus by test average.`
      : board.myTests < board.minTests
        ? `${counted(board.minTests - board.myTests, 'more test')} to get ranked.`
        : 'Your rank shows after your next result.',
    average !== null && campusAverage !== null ? `Your test average is ${Math.round(average)}; the campus average is ${Math.round(campusAverage)}.` : null,
    lead[0] ? `You're furthest ahead of your campus in ${lead[0].topic}.` : null,
    trail[0] ? `You're furthest behind in ${trail[0].topic}.` : null,
  ].filter(Boolean);
  return (
    <ReportSection title="You vs your campus" load={load}>
      <Stack gap="sm">
        <Text size="sm" className="campus-summary">{lines.join(' ')}</Text>
        {ranked && me ? (
          <Group gap="xs">
            <StatusBadge tone="info">{`#${me.rank} of ${n}`}</StatusBadge>
            {me.rank === 1 ? <StatusBadge tone="success">Top of campus</StatusBadge> : <StatusBadge tone="neutral">{`Ahead of ${aheadOf(me.rank, n)}% of your campus`}</StatusBadge>}
          </Group>
        ) : null}
        <SimpleGrid cols={{ base: 1, sm: 2 }}>
          {[
            { title: 'Where you lead', rows: lead, none: 'No topic ahead of your campus yet.' },
            { title: 'Where you trail', rows: trail, none: 'No topic behind your campus.' },
          ].map((col) => (
            <Stack key={col.title} gap={4}>
              <Text size="sm" fw={600}>{col.title}</Text>
              {col.rows.length ? (
                col.rows.map((r) => (
                  <Group key={r.topic} justify="space-between">
                    <Text size="sm">{r.topic}</Text>
                    <Text size="sm" fw={600}>{signed(r.diff)}</Text>
                  </Group>
                ))
              ) : (
                <Text size="sm" c="dimmed">{col.none}</Text>
              )}
            </Stack>
          ))}
        </SimpleGrid>
      </Stack>
    </ReportSection>
  );
}
