import { Checkbox } from '@mantine/core';
import type { UseQueryResult } from '@tanstack/react-query';
import { DataTable, type DataColumn } from '@/ui';
import { errorText } from '@/lib/api/errorText';
import { studentName, type Student } from './api';

/** The students of a scope with a tick each and "all" in the header. */
export function StudentTicks({ query, ticked, onTicked, emptyTitle, extra = [] }: {
  query: UseQueryResult<Student[]>;
  ticked: string[];
  onTicked: (ids: string[]) => void;
  emptyTitle: string;
  extra?: DataColumn<Student>[];
}) {
  const rows = query.data ?? [];
  const all = rows.length > 0 && rows.every((s) => ticked.includes(String(s.id)));
  const columns: DataColumn<Student>[] = [
    {
      key: 'tick',
      header: <Checkbox aria-label="Select all students" checked={all} indeterminate={!all && ticked.length > 0} onChange={(e) => onTicked(e.currentTarget.checked ? rows.map((s) => String(s.id)) : [])} />,
      render: (s) => (
        <Checkbox
          aria-label={`Select ${studentName(s)}`}
          checked={ticked.includes(String(s.id))}
          onChange={(e) => onTicked(e.currentTarget.checked ? [...ticked, String(s.id)] : ticked.filter((t) => t !== String(s.id)))}
        />
      ),
      width: 48,
    },
    { key: 'name', header: 'Name', render: studentName, searchText: studentName },
    { key: 'email', header: 'Email' },
    ...extra,
  ];
  return (
    <DataTable
      columns={columns}
      rows={query.data}
      rowKey={(s) => s.id}
      label="Students"
      loading={query.isLoading && query.fetchStatus !== 'idle'}
      error={query.isError ? errorText(query.error) : undefined}
      onRetry={() => void query.refetch()}
      retryLabel="Retry"
      searchable
      searchPlaceholder="Search students"
      noMatchTitle="No results match your search query"
      emptyTitle={emptyTitle}
      pageSize={50}
    />
  );
}
