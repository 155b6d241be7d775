import { useState } from 'react';
import { Group, Paper, SimpleGrid, Stack, Text } from '@mantine/core';
import { Chart } from '@/features/staff/dashboard/Widget';
import { sortSpeed, speedAndAccuracy, speedGroups, speedSorts, type MyScore, type SpeedSort } from '@/features/placement/report/tests/tests';
import { ReportSection, type SectionLoad } from '../ReportSection';
import { SortPicker, whole } from './parts';

const pace = (s: number) => `${s < 10 ? s.toFixed(1) : Math.round(s)}s a question`;

export function SpeedSection({ scores, load }: { scores: MyScore[]; load: SectionLoad }) {
  const [sort, setSort] = useState<SpeedSort>('slowest');
  const { rows, usualPace } = speedAndAccuracy(scores);
  const sorted = sortSpeed(rows, sort);
  return (
    <ReportSection
      title="Speed and accuracy"
      load={load}
      empty={!rows.length}
      emptyText="Finish a timed test with a few answers to see your pace."
      actions={rows.length ? <SortPicker label="Sort speed and accuracy" value={sort} onChange={setSort} choices={speedSorts} /> : undefined}
    >
      <Stack gap="sm">
        {usualPace !== null ? <Text size="sm" c="dimmed">{`Your usual pace: ${pace(usualPace)}.`}</Text> : null}
        <Chart
          type="scatter"
          height={240}
          series={[{ name: 'Topics', data: rows.map((r) => ({ x: Math.round(r.secondsPerQuestion * 10) / 10, y: Math.round(r.accuracy) })) }]}
          options={{
            chart: { toolbar: { show: false }, animations: { enabled: false } },
            xaxis: { type: 'numeric', title: { text: 'Seconds per question' } },
            yaxis: { min: 0, max: 100, title: { text: 'Accuracy' } },
            annotations: usualPace !== null ? { xaxis: [{ x: usualPace, strokeDashArray: 4 }], yaxis: [{ y: 65, strokeDashArray: 4 }] } : undefined,
          }}
        />
        <SimpleGrid cols={{ base: 1, sm: 2 }}>
          {speedGroups.map((g) => {
            const mine = sorted.filter((r) => r.group === g.value);
            if (!mine.length) return null;
            return (
              <Paper key={g.value} withBorder p="sm" className="speed-group" data-group={g.value}>
                <Text fw={600}>{g.label}</Text>
                <Text size="xs" c="dimmed" mb={6}>{g.advice}</Text>
                <Stack gap={4}>
                  {mine.map((r) => (
                    <Group key={r.topicId} justify="space-between" wrap="nowrap">
                      <Text size="sm">{r.topicName}</Text>
                      <Text size="xs">{`${pace(r.secondsPerQuestion)} · ${whole(r.accuracy)}%`}</Text>
                    </Group>
                  ))}
                </Stack>
              </Paper>
            );
          })}
        </SimpleGrid>
      </Stack>
    </ReportSection>
  );
}
