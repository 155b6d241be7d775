// One server-paged page of the problem bank as a table: the learner's list, the staff bank and
// the bank pickers show it with their own columns.
import type { ReactNode } from 'react';
import type { UseQueryResult } from '@tanstack/react-query';
import { DataTable, type DataColumn } from '@/ui';
import { errorText } from '@/lib/api/errorText';
import { bankPageSize, type BankQuestion } from '@/features/practice';

export interface BankTableProps {
  list: UseQueryResult<{ questions: BankQuestion[]; count: number }>;
  columns: DataColumn<BankQuestion>[];
  label?: string;
  searchPlaceholder: string;
  search: string;
  onSearchChange: (v: string) => void;
  page: number;
  onPageChange: (p: number) => void;
  emptyTitle: ReactNode;
  emptyMessage?: ReactNode;
  noMatchTitle: ReactNode;
}

export function BankTable({ list, label = 'Problems', ...p }: BankTableProps) {
  return (
    <DataTable
      label={label}
      columns={p.columns}
      rows={list.data?.questions}
      rowKey={(q) => String(q.id)}
      loading={list.isLoading}
      error={list.isError ? errorText(list.error) : undefined}
      onRetry={() => void list.refetch()}
      searchable
      searchPlaceholder={p.searchPlaceholder}
      search={p.search}
      onSearchChange={p.onSearchChange}
      pageSize={bankPageSize}
      total={list.data?.count ?? 0}
      page={p.page}
      onPageChange={p.onPageChange}
      emptyTitle={p.emptyTitle}
      emptyMessage={p.emptyMessage}
      noMatchTitle={p.noMatchTitle}
    />
  );
}
