import { useState, type ReactNode } from 'react';
import { ActionIcon, Button, Group, Text } from '@mantine/core';
import { ErrorState, LoadingState, SectionCard } from '@/ui';
import { IconChevronLeft, IconChevronRight, iconSize } from '@/ui/icons';
import { pageOf } from '@/features/placement/report/format';

export const sectionFailed = "We couldn't load this section.";

/** What a section needs to know of the queries it draws from. */
export interface SectionLoad {
  isLoading: boolean;
  isError: boolean;
  /** Retries only the failed queries of this section. */
  retry: () => void;
}

/** One query, or several read together, as a section's load state. */
export function loadOf(...queries: { isLoading: boolean; isError: boolean; refetch: () => unknown }[]): SectionLoad {
  return {
    isLoading: queries.some((q) => q.isLoading),
    isError: queries.some((q) => q.isError),
    retry: () => queries.filter((q) => q.isError).forEach((q) => void q.refetch()),
  };
}

export interface ReportSectionProps {
  title: ReactNode;
  load: SectionLoad;
  /** When given and true, the section shows `emptyText` instead of its content. */
  empty?: boolean;
  emptyText?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}

/** A report block that loads, fails and retries by itself, so one failure never blanks the others. */
export function ReportSection({ title, load, empty, emptyText, actions, children }: ReportSectionProps) {
  let body: ReactNode;
  if (load.isError) body = <ErrorState title={sectionFailed} onRetry={load.retry} />;
  else if (load.isLoading) body = <LoadingState />;
  else if (empty) body = <Text c="dimmed" size="sm">{emptyText}</Text>;
  else body = children;
  return (
    <SectionCard title={title} actions={load.isError || load.isLoading ? undefined : actions} aria-busy={load.isLoading || undefined}>
      {body}
    </SectionCard>
  );
}

/** Five rows a page with "{from}–{to} of {n}" and "{page} / {pages}". */
export function usePagedRows<T>(rows: readonly T[], size = 5) {
  const [page, setPage] = useState(1);
  const p = pageOf(rows, page, size);
  const pager =
    rows.length > size ? (
      <Group justify="space-between" mt="sm" gap="xs">
        <Text size="sm" c="dimmed">{p.range}</Text>
        <Group gap={4}>
          <ActionIcon variant="subtle" aria-label="Previous page" disabled={p.page <= 1} onClick={() => setPage(p.page - 1)}>
            <IconChevronLeft size={iconSize.inline} />
          </ActionIcon>
          <Text size="sm" aria-live="polite">{p.position}</Text>
          <ActionIcon variant="subtle" aria-label="Next page" disabled={p.page >= p.pages} onClick={() => setPage(p.page + 1)}>
            <IconChevronRight size={iconSize.inline} />
          </ActionIcon>
        </Group>
      </Group>
    ) : null;
  return { rows: p.rows, pager, reset: () => setPage(1) };
}

/** The first `count` rows with "Show all {n}" / "Show fewer". */
export function useShowAll<T>(rows: readonly T[], count: number) {
  const [all, setAll] = useState(false);
  const toggle =
    rows.length > count ? (
      <Button variant="subtle" size="compact-sm" mt="xs" onClick={() => setAll((a) => !a)}>
        {all ? 'Show fewer' : `Show all ${rows.length}`}
      </Button>
    ) : null;
  return { rows: all ? rows : rows.slice(0, count), toggle };
}
