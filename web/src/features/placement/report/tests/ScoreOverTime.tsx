import { useState } from 'react';
import { SegmentedControl, Stack, Text } from '@mantine/core';
import { Chart } from '@/features/staff/dashboard/Widget';
import { bucketModeFor, labelledPoints, scoreBuckets, scoreOverTimeSummary, type BucketMode, type MyScore } from '@/features/placement/report/tests/tests';
import { ReportSection, type SectionLoad } from '../ReportSection';

export function ScoreOverTimeSection({ scores, load }: { scores: MyScore[]; load: SectionLoad }) {
  const [chosen, setChosen] = useState<BucketMode | null>(null);
  const now = new Date();
  const mode = chosen ?? bucketModeFor(scores, now);
  const buckets = scoreBuckets(scores, mode, now);
  const labelled = new Set(labelledPoints(buckets));
  return (
    <ReportSection
      title="Score over time"
      load={load}
      empty={!scores.length}
      emptyText="Your average over time shows here after your first test."
      actions={
        <SegmentedControl
          size="xs"
          aria-label="Period"
          value={mode}
          onChange={(v) => setChosen(v as BucketMode)}
          data={[{ value: 'daily', label: 'Daily' }, { value: 'weekly', label: 'Weekly' }, { value: 'monthly', label: 'Monthly' }]}
        />
      }
    >
      <Stack gap="sm">
        <Text size="sm" className="over-time-summary">{scoreOverTimeSummary(buckets, mode)}</Text>
        <Chart
          type="line"
          height={260}
          series={[{ name: 'Test average', data: buckets.map((b) => (b.value === null ? null : Math.round(b.value * 10) / 10)) }]}
          options={{
            chart: { toolbar: { show: false }, animations: { enabled: false }, zoom: { enabled: false } },
            xaxis: { categories: buckets.map((b) => b.label), labels: { rotate: -45, hideOverlappingLabels: true } },
            yaxis: { min: 0, max: 100 },
            stroke: { width: 2 },
            markers: { size: 3 },
            dataLabels: {
              enabled: true,
              formatter: (v: number, o: { dataPointIndex: number }) => (labelled.has(o.dataPointIndex) && v !== null ? String(Math.round(v)) : ''),
            },
            tooltip: { y: { formatter: (v: number, o?: { dataPointIndex: number }) => `${Math.round(v)} (${buckets[o?.dataPointIndex ?? 0]?.attempts ?? 0} finished)` } },
          }}
        />
      </Stack>
    </ReportSection>
  );
}
