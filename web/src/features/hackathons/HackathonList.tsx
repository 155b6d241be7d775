// The contest list shared by the learner's and the staff's hackathon pages: the status filter, the
// name search and one row per contest. What a title opens and what the "Result" cell holds come from
// the page, so the list itself knows nothing of either area.
import { useMemo, useState, type ReactNode } from 'react';
import { useQuery } from '@tanstack/react-query';
import Link from '@/components/AppLink';
import { Anchor, SegmentedControl, Stack, Text } from '@mantine/core';
import { DataTable, StatusBadge, type DataColumn, type Tone } from '@/ui';
import {
  durationText, fetchHackathons, filterHackathons, hackathonFilters, hackathonState, scheduleLines, type Hackathon, type HackathonFilter, type HackathonState,
} from '@/features/hackathons';
import { useNow } from './useNow';

const tones: Record<HackathonState, Tone> = { Ongoing: 'success', Upcoming: 'info', Ended: 'neutral' };

export interface HackathonListProps {
  hackathons: readonly Hackathon[] | undefined;
  loading?: boolean;
  /** A load failure, shown instead of the rows. */
  error?: ReactNode;
  onRetry?: () => void;
  now: number;
  /** Whether the user started a contest ("Only Attempted"). */
  attempted?: (h: Hackathon) => boolean;
  /** Where a title leads. */
  titleHref: (h: Hackathon) => string;
  /** The "Result" cell. */
  result: (h: Hackathon) => ReactNode;
  /** Columns after "Result" (row actions of the staff list). */
  extraColumns?: DataColumn<Hackathon>[];
  emptyTitle: ReactNode;
  emptyMessage?: ReactNode;
  emptyAction?: ReactNode;
  /** Controls beside the search box. */
  toolbar?: ReactNode;
}

/** The contests of GET /hackathon/list with the list's loading and failure props, and the clock. */
export function useHackathonList() {
  const now = useNow();
  const list = useQuery({ queryKey: ['hackathons', 'list'], queryFn: () => fetchHackathons() });
  return {
    now,
    hackathons: list.data,
    loading: list.isLoading,
    error: list.isError ? 'Failed to fetch hackathons' : undefined,
    onRetry: () => void list.refetch(),
  };
}

export function HackathonList(props: HackathonListProps) {
  const { hackathons, now, attempted, titleHref, result, extraColumns = [] } = props;
  const [filter, setFilter] = useState<HackathonFilter>('All');
  const [search, setSearch] = useState('');
  const rows = useMemo(
    () => (hackathons ? filterHackathons(hackathons, { filter, search, now, attempted }) : undefined),
    [hackathons, filter, search, now, attempted],
  );
  const columns: DataColumn<Hackathon>[] = [
    {
      key: 'status',
      header: 'Status',
      render: (h) => {
        const s = hackathonState(h, now);
        return <StatusBadge tone={tones[s]}>{s}</StatusBadge>;
      },
    },
    {
      key: 'name',
      header: 'Title',
      render: (h) => (
        <Anchor component={Link} href={titleHref(h)} fw={600}>
          {h.name || `Hackathon ${h.id}`}
        </Anchor>
      ),
    },
    {
      key: 'schedule',
      header: 'Schedule',
      render: (h) => (
        <Stack gap={0}>
          {scheduleLines(h).map((l) => (
            <Text key={l} size="sm">{l}</Text>
          ))}
        </Stack>
      ),
    },
    { key: 'allowed_time', header: 'Duration', render: (h) => durationText(h.allowed_time) },
    { key: 'result', header: 'Result', render: (h) => result(h) },
    ...extraColumns,
  ];
  const filtered = Boolean(search.trim()) || filter !== 'All';
  return (
    <DataTable
      label="Hackathons"
      columns={columns}
      rows={rows}
      rowKey={(h) => String(h.id)}
      loading={props.loading}
      error={props.error}
      onRetry={props.onRetry}
      searchable
      searchPlaceholder="Search by name"
      search={search}
      onSearchChange={setSearch}
      pageSize={10}
      emptyTitle={filtered ? 'No hackathons match' : props.emptyTitle}
      emptyMessage={filtered ? 'Try another status or name.' : props.emptyMessage}
      emptyAction={filtered ? undefined : props.emptyAction}
      toolbar={
        <>
          <SegmentedControl
            aria-label="Status"
            value={filter}
            onChange={(v) => setFilter(v as HackathonFilter)}
            data={hackathonFilters.map((f) => ({ value: f, label: f }))}
          />
          {props.toolbar}
        </>
      }
    />
  );
}
