// The drag-and-drop library loads when a reorder dialog opens, not with the list page.
import dynamic from 'next/dynamic';
import type { ReactElement } from 'react';
import { LoadingState } from '@/ui';
import type { SortableListProps } from './SortableListView';

export type { SortableListProps } from './SortableListView';

export const SortableList = dynamic(() => import('./SortableListView').then((m) => m.SortableList), {
  ssr: false,
  loading: () => <LoadingState label="Loading list" />,
}) as <T>(props: SortableListProps<T>) => ReactElement;
