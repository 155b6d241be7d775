import { useState } from 'react';
import { Select } from '@mantine/core';
import { DataTable, type DataColumn } from '@/ui';
import { useAppSelector } from '@/store/hooks';
import { noMatchText, pageSizes, showingText, type ServerList } from '@/features/staff/kit/serverList';
import type { ScopeValue } from '@/features/staff/kit/scopes';
import { ScopeSelect } from './ScopePickers';

/** Users who may look at several institutes get the institute filter. */
export const seesAllInstitutes = (role: unknown) => Number(role) === 1 || Number(role) >= 5;

/**
 * The scope filter of a staff list: users who see several institutes pick one, others keep their
 * own, known once the signed-in user is loaded.
 */
export function useStaffScope() {
  const user = useAppSelector((s) => s.userData);
  const allInstitutes = seesAllInstitutes(user.role_id);
  const ownSchool = user.school_id != null ? String(user.school_id) : null;
  const [picked, setScope] = useState<ScopeValue>({});
  const scope: ScopeValue = allInstitutes ? picked : { ...picked, school: ownSchool };
  return { user, allInstitutes, ownSchool, scope, setScope };
}

export interface PagedTableProps<T> {
  list: ServerList<T>;
  columns: DataColumn<T>[];
  rowKey: (row: T, index: number) => string | number;
  label: string;
  searchPlaceholder?: string;
  /** Offer the institute filter to users who may see several institutes. */
  schoolFilter?: boolean;
  /** "Add …" and other controls beside the search box. */
  toolbar?: React.ReactNode;
  emptyTitle?: string;
  /** Lists without a search box (the server takes no search for them). */
  noSearch?: boolean;
  /** The page sizes offered, when a list takes others than the usual ones. */
  sizes?: readonly number[];
}

/** A server-paged staff list on the kit's table: sizes 10/20/30/50, search, "Showing" line, load failure with "Retry". */
export function PagedTable<T>({ list, columns, rowKey, label, searchPlaceholder = 'Search', schoolFilter, toolbar, emptyTitle, noSearch, sizes = pageSizes }: PagedTableProps<T>) {
  const role = useAppSelector((s) => s.userData.role_id);
  const filter =
    schoolFilter && seesAllInstitutes(role) ? (
      <ScopeSelect level="school" label="Institute" scope={{ school: list.school }} onChange={(v) => list.setSchool(v.school ?? null)} />
    ) : null;
  return (
    <DataTable
      columns={columns}
      rows={list.rows}
      rowKey={rowKey}
      label={label}
      loading={list.loading}
      error={list.error ?? undefined}
      onRetry={list.reload}
      retryLabel="Retry"
      searchable={!noSearch}
      searchPlaceholder={searchPlaceholder}
      search={list.search}
      onSearchChange={list.setSearch}
      noMatchTitle={noMatchText}
      emptyTitle={emptyTitle}
      total={list.total}
      page={list.page}
      onPageChange={list.setPage}
      pageSize={list.size}
      rangeText={(_a, _b, n) => showingText(list.page, list.size, n)}
      footer={
        <Select
          aria-label="Rows per page"
          data={sizes.map(String)}
          value={String(list.size)}
          onChange={(v) => v && list.setSize(Number(v))}
          allowDeselect={false}
          w={80}
          size="xs"
        />
      }
      toolbar={
        filter || toolbar ? (
          <>
            {filter}
            {toolbar}
          </>
        ) : undefined
      }
    />
  );
}
