import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { Group, Pagination, Skeleton, Table, Text, TextInput } from '@mantine/core';
import { EmptyState, ErrorState } from './states';
import { IconSearch, iconSize } from './icons';

export interface DataColumn<T> {
  key: string;
  header: ReactNode;
  /** Cell content; defaults to the row's value under `key`. */
  render?: (row: T, index: number) => ReactNode;
  /** Text the search looks at for this column; defaults to the row's value under `key`. */
  searchText?: (row: T) => string;
  align?: 'left' | 'center' | 'right';
  width?: number | string;
}

export interface DataTableProps<T> {
  columns: DataColumn<T>[];
  /** The rows to show; with `total` set, only the current page's rows. */
  rows: readonly T[] | undefined;
  rowKey: (row: T, index: number) => string | number;
  /** Names the table for assistive technology. */
  label: string;
  loading?: boolean;
  /** A load failure; replaces the rows. */
  error?: ReactNode;
  onRetry?: () => void;
  /** The label of the retry button; the kit's default otherwise. */
  retryLabel?: string;
  emptyTitle?: ReactNode;
  emptyMessage?: ReactNode;
  emptyAction?: ReactNode;
  /** Replaces the "No matches" state of a search that finds nothing. */
  noMatchTitle?: ReactNode;
  /**
   * Replaces the "{a}–{b} of {n}" line under the table; with it the line shows whenever there are
   * rows, the page buttons only when there is more than one page.
   */
  rangeText?: (first: number, last: number, count: number) => ReactNode;
  /** Extra controls at the end of the line under the table (a page size picker). */
  footer?: ReactNode;
  /** Shows the search box. Without `onSearchChange` the table filters its own rows. */
  searchable?: boolean;
  searchPlaceholder?: string;
  search?: string;
  onSearchChange?: (query: string) => void;
  pageSize?: number;
  /** Server-side paging: the number of rows in all pages; `page` and `onPageChange` drive it. */
  total?: number;
  page?: number;
  onPageChange?: (page: number) => void;
  /** Extra controls beside the search box (filters, "Add" buttons). */
  toolbar?: ReactNode;
  onRowClick?: (row: T) => void;
}

const cellText = (row: unknown, key: string): string => {
  const v = row && typeof row === 'object' ? (row as Record<string, unknown>)[key] : undefined;
  return v === null || v === undefined ? '' : String(v);
};

/** Rows of records with search, paging and its loading, empty and error states. */
export function DataTable<T>(props: DataTableProps<T>) {
  const {
    columns, rows, rowKey, label, loading, error, onRetry, searchable, searchPlaceholder = 'Search',
    pageSize = 10, total, toolbar, onRowClick, rangeText, footer,
  } = props;
  const [ownQuery, setOwnQuery] = useState('');
  const [ownPage, setOwnPage] = useState(1);
  const query = props.search ?? ownQuery;
  const serverPaged = total !== undefined;
  const page = props.page ?? ownPage;
  const setPage = (p: number) => {
    if (props.onPageChange) props.onPageChange(p);
    if (props.page === undefined) setOwnPage(p);
  };

  const filtered = useMemo(() => {
    const all = rows ?? [];
    const q = query.trim().toLowerCase();
    // A parent that handles the search itself hands over rows already filtered.
    if (!q || props.onSearchChange) return all;
    return all.filter((row) =>
      columns.some((c) => (c.searchText ? c.searchText(row) : cellText(row, c.key)).toLowerCase().includes(q)),
    );
  }, [rows, query, columns, props.onSearchChange]);

  const count = serverPaged ? total : filtered.length;
  const pages = Math.max(1, Math.ceil(count / pageSize));
  // A shrinking list never leaves the table on a page past its end.
  useEffect(() => {
    if (!serverPaged && page > pages) setPage(pages);
  });
  const shown = serverPaged ? filtered : filtered.slice((page - 1) * pageSize, page * pageSize);

  const onQuery = (value: string) => {
    if (props.onSearchChange) props.onSearchChange(value);
    if (props.search === undefined) setOwnQuery(value);
    setPage(1);
  };

  let body: ReactNode;
  if (error) {
    body = <ErrorState message={error} onRetry={onRetry} retryLabel={props.retryLabel} />;
  } else if (loading) {
    body = null;
  } else if (shown.length === 0) {
    body = query.trim() ? (
      props.noMatchTitle ? (
        <EmptyState icon={<IconSearch size={iconSize.state} stroke={1.5} />} title={props.noMatchTitle} />
      ) : (
        <EmptyState icon={<IconSearch size={iconSize.state} stroke={1.5} />} title="No matches" message={`Nothing matches “${query.trim()}”.`} />
      )
    ) : (
      <EmptyState title={props.emptyTitle ?? 'Nothing here yet'} message={props.emptyMessage} action={props.emptyAction} />
    );
  }

  return (
    <div className="kit-data-table">
      {searchable || toolbar ? (
        <Group justify="space-between" mb="sm" gap="sm" wrap="wrap">
          {searchable ? (
            <TextInput
              aria-label={searchPlaceholder}
              placeholder={searchPlaceholder}
              leftSection={<IconSearch size={iconSize.inline} />}
              value={query}
              onChange={(e) => onQuery(e.currentTarget.value)}
              w={{ base: '100%', sm: 280 }}
            />
          ) : (
            <span />
          )}
          {toolbar ? <Group gap="xs">{toolbar}</Group> : null}
        </Group>
      ) : null}
      {/* the scrolling box is a tab stop (it scrolls by keyboard): named as the table, not by all its text */}
      <Table.ScrollContainer minWidth={480} scrollAreaProps={{ viewportProps: { tabIndex: 0, role: 'region', 'aria-label': label } }}>
        <Table striped highlightOnHover={Boolean(onRowClick)} verticalSpacing="sm" aria-label={label} aria-busy={loading || undefined}>
          <Table.Thead>
            <Table.Tr>
              {columns.map((c) => (
                <Table.Th key={c.key} style={{ textAlign: c.align, width: c.width }}>
                  {c.header}
                </Table.Th>
              ))}
            </Table.Tr>
          </Table.Thead>
          <Table.Tbody>
            {loading && !error
              ? Array.from({ length: Math.min(pageSize, 5) }, (_, i) => (
                  <Table.Tr key={`loading-${i}`} data-loading="">
                    {columns.map((c) => (
                      <Table.Td key={c.key}>
                        <Skeleton height={12} radius="sm" />
                      </Table.Td>
                    ))}
                  </Table.Tr>
                ))
              : null}
            {!loading && !error
              ? shown.map((row, i) => (
                  <Table.Tr
                    key={rowKey(row, i)}
                    onClick={onRowClick ? () => onRowClick(row) : undefined}
                    style={onRowClick ? { cursor: 'pointer' } : undefined}
                  >
                    {columns.map((c) => (
                      <Table.Td key={c.key} style={{ textAlign: c.align }}>
                        {c.render ? c.render(row, i) : cellText(row, c.key)}
                      </Table.Td>
                    ))}
                  </Table.Tr>
                ))
              : null}
          </Table.Tbody>
        </Table>
      </Table.ScrollContainer>
      {body}
      {!error && !loading && (rangeText ? count > 0 : count > pageSize) ? (
        <Group justify="space-between" mt="sm" gap="sm">
          <Text size="sm" c="dimmed">
            {rangeText
              ? rangeText((page - 1) * pageSize + 1, Math.min(page * pageSize, count), count)
              : `${(page - 1) * pageSize + 1}–${Math.min(page * pageSize, count)} of ${count}`}
          </Text>
          <Group gap="sm">
            {footer}
            {pages > 1 ? (
              <Pagination total={pages} value={page} onChange={setPage} size="sm" getControlProps={(c) => ({ 'aria-label': `${c} page` })} />
            ) : null}
          </Group>
        </Group>
      ) : null}
    </div>
  );
}
