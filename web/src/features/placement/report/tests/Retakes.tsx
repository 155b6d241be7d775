import { useState } from 'react';
import { Group, Stack, Text } from '@mantine/core';
import { retakeGains, retakeSorts, retakeSummary, sortRetakes, type MyScore, type RetakeSort } from '@/features/placement/report/tests/tests';
import { ReportSection, useShowAll, type SectionLoad } from '../ReportSection';
import { SortPicker, whole } from './parts';

export function RetakesSection({ scores, load }: { scores: MyScore[]; load: SectionLoad }) {
  const [sort, setSort] = useState<RetakeSort>('gain');
  const rows = retakeGains(scores);
  const shown = useShowAll(sortRetakes(rows, sort), 3);
  return (
    <ReportSection
      title="Retake gains"
      load={load}
      empty={!rows.length}
      emptyText="Retake a test to see how much your score moves."
      actions={rows.length ? <SortPicker label="Sort retakes" value={sort} onChange={setSort} choices={retakeSorts} /> : undefined}
    >
      <Stack gap="xs">
        <Text size="sm" className="retake-summary">{retakeSummary(rows)}</Text>
        {shown.rows.map((r, i) => {
          const g = Math.round(r.gain);
          return (
            <Group key={`${r.testName}:${i}`} justify="space-between" wrap="wrap" className="retake-row">
              <Stack gap={0}>
                <Text size="sm" fw={500}>{r.testName}</Text>
                <Text size="xs" c="dimmed">{[r.topicName, r.companyName].filter(Boolean).join(' · ')}</Text>
              </Stack>
              <Group gap="md">
                <Text size="xs" c="dimmed">{`${r.attempts} attempts`}</Text>
                <Text size="sm">{`${whole(r.first)} → ${whole(r.latest)}`}</Text>
                <Text size="sm" fw={600} c={g > 0 ? 'green' : g < 0 ? 'red' : undefined}>{g > 0 ? `+${g}` : String(g)}</Text>
              </Group>
            </Group>
          );
        })}
        {shown.toggle}
      </Stack>
    </ReportSection>
  );
}
