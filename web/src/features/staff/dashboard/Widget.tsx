import type { ReactNode } from 'react';
import dynamic from 'next/dynamic';
import { Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { ErrorState, LoadingState } from '@/ui';
import { notConfiguredText, offlineListText, offlineViewText, unreachableText, type Loaded } from './api';

/** Charts draw only in the browser: the export renders nothing of them before rehydration. */
export const Chart = dynamic(() => import('react-apexcharts'), { ssr: false, loading: () => <LoadingState label="Loading chart" /> });

/** A query that settles to a state; it never throws, so a failed view cannot reach the others. */
export function useLoaded<T>(key: readonly unknown[], load: () => Promise<Loaded<T>>, enabled = true) {
  return useQuery({ queryKey: key, queryFn: load, enabled, retry: false, refetchOnWindowFocus: false, keepPreviousData: true });
}

/** The states of one widget around its content. */
export function Widget<T>({
  query, kind = 'view', label, children,
}: {
  query: { data?: Loaded<T>; isLoading: boolean; isFetching?: boolean; refetch: () => unknown };
  kind?: 'view' | 'list';
  label: string;
  children: (data: T) => ReactNode;
}) {
  const r = query.data;
  if (!r) return <LoadingState label={`Loading ${label}`} />;
  switch (r.state) {
    case 'ok':
      return <>{children(r.data)}</>;
    case 'offline':
      return <Text c="dimmed" size="sm">{kind === 'list' ? offlineListText : offlineViewText}</Text>;
    case 'unreachable':
      return <Text c="dimmed" size="sm">{unreachableText}</Text>;
    case 'not-configured':
      return <Text c="dimmed" size="sm">{notConfiguredText}</Text>;
    default:
      return <ErrorState message={r.text} onRetry={() => void query.refetch()} retryLabel="Retry" retrying={query.isFetching} />;
  }
}
