import { useState } from 'react';
import { Group, SegmentedControl, Stack, Text } from '@mantine/core';
import { DataTable, TextField } from '@/ui';
import { Chart } from '@/features/staff/dashboard/Widget';
import { entrySorts, entrySummary, sortEntries, type EntryAverage, type EntrySort } from '@/features/placement/report/tests/tests';
import { loadOf, ReportSection } from '../ReportSection';
import { BandBadge, SortPicker, whole } from './parts';

type View = 'bars' | 'spread' | 'table';

export function ByEntrySection({ rows, query }: { rows: EntryAverage[]; query: { isLoading: boolean; isError: boolean; refetch: () => unknown } }) {
  const [sort, setSort] = useState<EntrySort>('best');
  const [view, setView] = useState<View>('bars');
  const [search, setSearch] = useState('');
  const shown = sortEntries(rows, sort, search);
  return (
    <ReportSection title="By company, role and exam" load={loadOf(query)} empty={!rows.length} emptyText="Your averages per company, role and exam show here after your first test.">
      <Stack gap="sm">
        <Text size="sm" className="entries-summary">{entrySummary(rows)}</Text>
        <Group gap="xs" wrap="wrap">
          <TextField aria-label="Search companies, roles and exams" placeholder="Search" size="xs" value={search} onChange={(e) => setSearch(e.currentTarget.value)} />
          <SortPicker label="Sort" value={sort} onChange={setSort} choices={entrySorts} />
          <SegmentedControl
            size="xs"
            aria-label="View"
            value={view}
            onChange={(v) => setView(v as View)}
            data={[{ value: 'bars', label: 'Bars' }, { value: 'spread', label: 'Spread' }, { value: 'table', label: 'Table' }]}
          />
        </Group>
        {!shown.length ? (
          <Text size="sm" c="dimmed">{`Nothing here matches "${search.trim()}".`}</Text>
        ) : view === 'bars' ? (
          <Chart
            type="bar"
            height={Math.max(160, shown.length * 28 + 40)}
            series={[{ name: 'Average', data: shown.map((r) => Math.round(r.average * 10) / 10) }]}
            options={{
              chart: { toolbar: { show: false }, animations: { enabled: false } },
              plotOptions: { bar: { horizontal: true } },
              xaxis: { categories: shown.map((r) => r.name), min: 0, max: 100 },
              dataLabels: { enabled: true, formatter: (v: number) => `${Math.round(v)}` },
            }}
          />
        ) : view === 'spread' ? (
          <Chart
            type="scatter"
            height={260}
            series={[{ name: 'Average', data: shown.map((r) => ({ x: r.testsTaken, y: Math.round(r.average * 10) / 10 })) }]}
            options={{
              chart: { toolbar: { show: false }, animations: { enabled: false } },
              xaxis: { title: { text: 'Tests taken' }, type: 'numeric', tickAmount: 5 },
              yaxis: { title: { text: 'Average' }, min: 0, max: 100 },
              tooltip: { custom: ({ dataPointIndex }: { dataPointIndex: number }) => `<div class="apexcharts-tooltip-title">${escapeHtml(shown[dataPointIndex]?.name ?? '')}</div>` },
            }}
          />
        ) : (
          <DataTable
            label="By company, role and exam"
            rows={shown}
            rowKey={(r) => `${r.module}:${r.companyId || r.name}`}
            pageSize={5}
            columns={[
              { key: 'name', header: 'Name', render: (r) => r.name },
              { key: 'average', header: 'Average', align: 'right', render: (r) => whole(r.average) },
              { key: 'band', header: 'Band', render: (r) => <BandBadge score={r.average} /> },
              { key: 'taken', header: 'Tests taken', align: 'right', render: (r) => r.testsTaken },
              { key: 'offered', header: 'Tests on offer', align: 'right', render: (r) => r.testsOnOffer },
            ]}
          />
        )}
      </Stack>
    </ReportSection>
  );
}

/** The chart's own tooltips are HTML; names from the server go in as text. */
export const escapeHtml = (s: string) => s.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
