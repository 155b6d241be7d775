import { Group, Progress, Stack, Text } from '@mantine/core';
import { Chart } from '@/features/staff/dashboard/Widget';
import { bandColours, bandOf } from '@/features/placement/bands';
import type { SkillArea, TypeAverage } from '@/features/placement/report/tests/tests';
import { loadOf, ReportSection, usePagedRows } from '../ReportSection';
import { BandBadge, whole } from './parts';

type Load = { isLoading: boolean; isError: boolean; refetch: () => unknown };

function ScoreLine({ name, score, extra }: { name: string; score: number; extra?: string }) {
  return (
    <Stack gap={2} className="score-line">
      <Group justify="space-between" wrap="nowrap">
        <Text size="sm" fw={500}>{name}</Text>
        <Group gap="xs" wrap="nowrap">
          {extra ? <Text size="xs" c="dimmed">{extra}</Text> : null}
          <Text size="sm" fw={600}>{whole(score)}</Text>
          <BandBadge score={score} />
        </Group>
      </Group>
      <Progress value={Math.max(0, Math.min(100, score))} color={bandColours[bandOf(score)]} size="sm" aria-hidden />
    </Stack>
  );
}

export function SkillAreasSection({ areas, query }: { areas: SkillArea[]; query: Load }) {
  const paged = usePagedRows(areas);
  return (
    <ReportSection title="Skill areas" load={loadOf(query)} empty={!areas.length} emptyText="Your skill areas show here after your first test.">
      {areas.length >= 3 ? (
        <Chart
          type="radar"
          height={300}
          series={[{ name: 'Average', data: areas.map((a) => Math.round(a.average * 10) / 10) }]}
          options={{ chart: { toolbar: { show: false }, animations: { enabled: false } }, xaxis: { categories: areas.map((a) => a.skill) }, yaxis: { min: 0, max: 100, show: false } }}
        />
      ) : null}
      <Stack gap="xs">
        {paged.rows.map((a) => (
          <ScoreLine key={a.skill} name={a.skill} score={a.average} extra={`${a.accuracy === null ? '' : `accuracy ${whole(a.accuracy)}% · `}${a.tests} ${a.tests === 1 ? 'test' : 'tests'}`} />
        ))}
      </Stack>
      {paged.pager}
    </ReportSection>
  );
}

export function ByTypeSection({ types, query }: { types: TypeAverage[]; query: Load }) {
  const sorted = [...types].sort((a, b) => b.average - a.average || a.type.localeCompare(b.type));
  const paged = usePagedRows(sorted);
  return (
    <ReportSection title="By type" load={loadOf(query)} empty={!types.length} emptyText="Your averages per type show here after your first test.">
      <Stack gap="xs">
        {paged.rows.map((t) => (
          <ScoreLine key={`${t.module}:${t.type}`} name={t.type} score={t.average} />
        ))}
      </Stack>
      {paged.pager}
    </ReportSection>
  );
}
