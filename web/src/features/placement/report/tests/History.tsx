import { useEffect, useState } from 'react';
import { Group, Stack, Text } from '@mantine/core';
import { useDebouncedValue } from '@mantine/hooks';
import { useQuery } from '@tanstack/react-query';
import { DataTable, SectionCard, SelectField, StatusBadge, TextField } from '@/ui';
import { currentUserId } from '@/lib/auth/currentUser';
import type { Kind } from '@/features/placement/catalogue';
import { kindWords } from '@/features/placement/overview/figures';
import { formatDayTime, formatDuration, timeTakenSeconds } from '@/features/placement/report/format';
import { fetchHistoryPage, reportFresh, reportKeys, type HistoryParams, type HistorySort } from '@/features/placement/report/queries';
import type { HistoryRow } from '@/features/placement/report/tests/tests';
import { useQueryState } from '@/lib/routing/queryState';
import { sectionFailed } from '../ReportSection';
import { SortPicker, whole } from './parts';

/** Typing stops for this long before the search is sent. */
export const historySearchDelayMs = 500;
const pageSizes = [5, 10, 25, 50];
const whenChoices = [
  { value: '', label: 'All time' },
  { value: '7', label: 'Last 7 days' },
  { value: '30', label: 'Last 30 days' },
  { value: '90', label: 'Last 3 months' },
  { value: '365', label: 'Last 12 months' },
];
const historySorts: { value: HistorySort; label: string }[] = [
  { value: 'newest', label: 'Newest first' },
  { value: 'score_desc', label: 'Highest score' },
  { value: 'score_asc', label: 'Lowest score' },
];
const positive = (t: string) => {
  const n = Number(t);
  return Number.isInteger(n) && n > 0 ? n : null;
};

export function HistorySection({ area }: { area: Kind | null }) {
  const u = currentUserId();
  const [page, setPage] = useQueryState<number>('page', { defaultValue: 1, parse: positive });
  const [size, setSize] = useQueryState<number>('pageSize', { defaultValue: 5, parse: (t) => (pageSizes.includes(Number(t)) ? Number(t) : null) });
  const [days, setDays] = useState('');
  const [sort, setSort] = useState<HistorySort>('newest');
  const [typed, setTyped] = useState('');
  const [search] = useDebouncedValue(typed.trim(), historySearchDelayMs);
  const params: HistoryParams = { page, limit: size, module: area, search, days: days ? Number(days) : null, sort };
  const q = useQuery({
    queryKey: reportKeys.history(u, params),
    queryFn: () => fetchHistoryPage(params),
    staleTime: reportFresh,
    keepPreviousData: true,
  });
  const total = q.data?.total ?? null;
  const pages = total !== null ? Math.max(1, Math.ceil(total / size)) : null;
  useEffect(() => {
    if (pages !== null && page > pages) void setPage(pages);
  }, [page, pages, setPage]);
  // A new filter starts again from the first page.
  const restart = () => void setPage(null);
  const rows = q.data?.rows ?? [];
  return (
    <SectionCard title="Test history">
      <Stack gap="sm">
        <DataTable<HistoryRow>
          label="Test history"
          rows={q.data ? rows : undefined}
          rowKey={(r, i) => r.attemptId || i}
          loading={q.isLoading}
          error={q.isError ? sectionFailed : undefined}
          onRetry={() => void q.refetch()}
          emptyTitle="No attempts match these filters."
          total={total ?? rows.length + (page - 1) * size}
          page={page}
          pageSize={size}
          onPageChange={(p) => void setPage(p === 1 ? null : p)}
          rangeText={(a, b, n) => `${a}–${b} of ${n}`}
          toolbar={
            <Group gap="xs" wrap="wrap">
              <TextField aria-label="Search your attempts" placeholder="Search tests" size="xs" value={typed} onChange={(e) => { setTyped(e.currentTarget.value); restart(); }} />
              <SelectField aria-label="When" size="xs" w={150} allowDeselect={false} data={whenChoices} value={days} onChange={(v) => { setDays(v ?? ''); restart(); }} />
              <SortPicker label="Sort attempts" value={sort} onChange={(v) => { setSort(v); restart(); }} choices={historySorts} />
            </Group>
          }
          footer={
            <SelectField
              aria-label="Rows a page"
              size="xs"
              w={90}
              allowDeselect={false}
              data={pageSizes.map((n) => ({ value: String(n), label: String(n) }))}
              value={String(size)}
              onChange={(v) => { void setSize(v && Number(v) !== 5 ? Number(v) : null); restart(); }}
            />
          }
          columns={[
            { key: 'ended', header: 'Finished on', render: (r) => (r.endedAt ? formatDayTime(r.endedAt) : 'Not finished') },
            {
              key: 'test',
              header: 'Test',
              render: (r) => (
                <Group gap={6} wrap="nowrap">
                  <Text size="sm">{r.title || r.testName}</Text>
                  {r.endReason === 'TIME_UP' ? <StatusBadge tone="warning">Time ran out</StatusBadge> : null}
                </Group>
              ),
            },
            { key: 'topic', header: 'Topic', render: (r) => r.topicName },
            { key: 'entry', header: 'Company / role / exam', render: (r) => [r.companyName, r.module ? kindWords[r.module] : ''].filter(Boolean).join(' · ') },
            { key: 'score', header: 'Score', align: 'right', render: (r) => (r.percentage === null ? '—' : `${whole(r.percentage)}%`) },
            { key: 'accuracy', header: 'Accuracy', align: 'right', render: (r) => (r.accuracy === null ? '—' : `${whole(r.accuracy)}%`) },
            { key: 'answered', header: 'Answered', align: 'right', render: (r) => (r.answered === null ? '—' : r.answered) },
            { key: 'time', header: 'Time taken', align: 'right', render: (r) => formatDuration(timeTakenSeconds(r.startedAt, r.endedAt, r.givenMinutes)) },
          ]}
        />
      </Stack>
    </SectionCard>
  );
}
