// The widgets fed by the analytics proxy. Each loads and fails on its own.
import { useState } from 'react';
import { Box, Group, Progress, SegmentedControl, SimpleGrid, Stack, Text, Tooltip } from '@mantine/core';
import { SectionCard, SelectField } from '@/ui';
import { loadInsight } from './api';
import { busiestSlot, cellColour, funnelStepNames, funnelSteps, heatmapColumns, hourLabel, weekdays, num } from './figures';
import { Chart, useLoaded, Widget } from './Widget';

type Row = Record<string, unknown>;
const rowsOf = (data: unknown): Row[] => {
  const d = data && typeof data === 'object' && !Array.isArray(data) && Array.isArray((data as Row).results) ? (data as Row).results : data;
  return Array.isArray(d) ? d.filter((r): r is Row => Boolean(r) && typeof r === 'object') : [];
};
const scope = (school: string | null) => (school ? { school_id: Number(school) } : {});

export function Funnel({ school }: { school: string | null }) {
  const q = useLoaded(['staff', 'dashboard', 'funnel', school], () => loadInsight('funnel', 90, scope(school)));
  return (
    <SectionCard title="Activation funnel">
      <Widget query={q} label="activation funnel">
        {(data) => {
          const rows = rowsOf(data);
          const byName = new Map(rows.map((r) => [String(r.name ?? r.step ?? ''), num(r.users ?? r.count)]));
          const steps = funnelSteps(funnelStepNames.map((n, i) => (byName.has(n) ? byName.get(n) : num(rows[i]?.users ?? rows[i]?.count))));
          if (!steps.length) return <Text c="dimmed">No activation events yet</Text>;
          return (
            <Stack gap="xs">
              {steps.map((s) => (
                <Box key={s.name}>
                  <Group justify="space-between">
                    <Text size="sm" fw={500}>{s.name}</Text>
                    <Text size="sm">{s.users.toLocaleString('en-IN')}</Text>
                  </Group>
                  <Progress value={s.share} aria-label={`${s.name}: ${s.share}% of sign-ups`} />
                  {s.converted !== null && <Text size="xs" c="dimmed">{`${s.converted}% converted from the previous step`}</Text>}
                </Box>
              ))}
            </Stack>
          );
        }}
      </Widget>
    </SectionCard>
  );
}

const cell = 12;

export function LoginHeatmap({ school }: { school: string | null }) {
  const q = useLoaded(['staff', 'dashboard', 'heatmap', school], () => loadInsight('heatmap', 182, { role_id: 3, ...scope(school) }));
  return (
    <SectionCard title="Login activity · last 182 days">
      <Widget query={q} label="login heat map">
        {(data) => {
          const counts = new Map(rowsOf(data).map((r) => [String(r.date ?? r.day ?? '').slice(0, 10), num(r.count ?? r.logins)]));
          const max = Math.max(0, ...counts.values());
          return (
            <Group gap={2} wrap="nowrap" style={{ overflowX: 'auto' }} role="img" aria-label="Logins per day">
              {heatmapColumns(new Date()).map((week) => (
                <Stack key={week[0]} gap={2}>
                  {week.map((day) => (
                    <Tooltip key={day} label={`${day}: ${counts.get(day) ?? 0}`}>
                      <Box w={cell} h={cell} style={{ background: cellColour(counts.get(day) ?? 0, max), borderRadius: 2 }} />
                    </Tooltip>
                  ))}
                </Stack>
              ))}
            </Group>
          );
        }}
      </Widget>
    </SectionCard>
  );
}

export function HourlyMap({ school }: { school: string | null }) {
  const q = useLoaded(['staff', 'dashboard', 'hourly', school], () => loadInsight('hourly_activity', 30, { role_id: 3, ...scope(school) }));
  return (
    <SectionCard title="Hourly activity · last 30 days">
      <Widget query={q} label="hourly activity">
        {(data) => {
          const grid = weekdays.map(() => Array<number>(24).fill(0));
          for (const r of rowsOf(data)) {
            const d = num(r.weekday ?? r.day);
            const h = num(r.hour);
            if (d >= 0 && d < 7 && h >= 0 && h < 24) grid[d][h] += num(r.count);
          }
          const max = Math.max(0, ...grid.flat());
          const busiest = busiestSlot(grid);
          return (
            <Stack gap="xs">
              <Box style={{ overflowX: 'auto' }}>
                <table style={{ borderSpacing: 2 }} aria-label="Activity by weekday and hour">
                  <thead>
                    <tr>
                      <th />
                      {grid[0].map((_, h) => (
                        <th key={h} scope="col" style={{ fontSize: 9, fontWeight: 400 }}>{h % 3 === 0 ? hourLabel(h) : ''}</th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {grid.map((row, d) => (
                      <tr key={weekdays[d]}>
                        <th scope="row" style={{ fontSize: 11, fontWeight: 400, textAlign: 'start' }}>{weekdays[d].slice(0, 3)}</th>
                        {row.map((v, h) => (
                          <td key={h} title={`${weekdays[d]} at ${hourLabel(h)}: ${v}`} style={{ width: 14, height: 14, background: cellColour(v, max), borderRadius: 2 }} />
                        ))}
                      </tr>
                    ))}
                  </tbody>
                </table>
              </Box>
              <Text size="sm">{busiest ? `Busiest: ${busiest}` : 'No activity yet'}</Text>
            </Stack>
          );
        }}
      </Widget>
    </SectionCard>
  );
}

const trendPeriods = {
  'Last 30 days': { days: 30, interval: 'day' },
  'Last 12 weeks': { days: 84, interval: 'week' },
  'Last 12 months': { days: 365, interval: null },
} as const;
type TrendPeriod = keyof typeof trendPeriods;

/** Active users over time; the monthly view is the same copy the start-up warm-up keeps. */
export function ActiveUsersTrend({ school }: { school: string | null }) {
  const [period, setPeriod] = useState<TrendPeriod>('Last 30 days');
  const [who, setWho] = useState<'3' | '2'>('3');
  const p = trendPeriods[period];
  const q = useLoaded(['staff', 'dashboard', 'trend', school, period, who], () =>
    loadInsight('mau', p.days, { role_id: Number(who), ...scope(school), ...(p.interval ? { interval: p.interval } : {}) }));
  return (
    <SectionCard title="Active users">
      <Group gap="sm" mb="sm" wrap="wrap">
        <SelectField aria-label="Trend period" data={Object.keys(trendPeriods)} value={period} allowDeselect={false} w={160} onChange={(v) => v && setPeriod(v as TrendPeriod)} />
        <SegmentedControl aria-label="Users" value={who} onChange={(v) => setWho(v as '3' | '2')} data={[{ value: '3', label: 'Students' }, { value: '2', label: 'Teachers' }]} />
      </Group>
      <Widget query={q} label="active users">
        {(data) => {
          const rows = rowsOf(data);
          if (!rows.length) return <Text c="dimmed">No activity in this period</Text>;
          return (
            <Chart
              type="area"
              height={240}
              series={[{ name: 'Active users', data: rows.map((r) => num(r.count ?? r.users)) }]}
              options={{ chart: { toolbar: { show: false } }, dataLabels: { enabled: false }, xaxis: { categories: rows.map((r) => String(r.date ?? r.label ?? '')) } }}
            />
          );
        }}
      </Widget>
    </SectionCard>
  );
}

export function ModuleMix({ school }: { school: string | null }) {
  const q = useLoaded(['staff', 'dashboard', 'modules', school], () => loadInsight('module_usage', 30, scope(school)));
  return (
    <SectionCard title="Module mix · last 30 days">
      <Widget query={q} label="module mix">
        {(data) => {
          const rows = rowsOf(data).filter((r) => num(r.count) > 0);
          if (!rows.length) return <Text c="dimmed">No module use yet</Text>;
          return <Chart type="donut" height={240} series={rows.map((r) => num(r.count))} options={{ labels: rows.map((r) => String(r.module ?? r.name ?? '')), legend: { position: 'bottom' } }} />;
        }}
      </Widget>
    </SectionCard>
  );
}

export function EngagementGrid({ school }: { school: string | null }) {
  return (
    <SimpleGrid cols={{ base: 1, lg: 2 }}>
      <Funnel school={school} />
      <HourlyMap school={school} />
      <ActiveUsersTrend school={school} />
      <ModuleMix school={school} />
    </SimpleGrid>
  );
}
