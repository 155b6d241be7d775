import { useMemo, type ComponentProps, type ReactNode } from 'react';
import dynamic from 'next/dynamic';
import { Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { ErrorState, LoadingState } from '@/ui';
import { textOnlyChart } from '@/lib/charts/textOnly';
import { notConfiguredText, offlineListText, offlineViewText, unreachableText, type Loaded } from './api';

/** Charts draw only in the browser: the export renders nothing of them before rehydration. */
const ApexChart = dynamic(() => import('react-apexcharts'), { ssr: false, loading: () => <LoadingState label="Loading chart" /> });

/** A chart whose server-given labels stay text wherever the library writes markup. */
export function Chart({ options, ...rest }: ComponentProps<typeof ApexChart>) {
  // the same options keep the same formatters, so the chart is not updated on every render
  const key = JSON.stringify(options ?? {});
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const safe = useMemo(() => textOnlyChart(options ?? {}), [key]);
  return <ApexChart {...rest} options={safe} />;
}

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
