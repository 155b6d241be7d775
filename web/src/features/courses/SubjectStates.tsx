// The subject list's waiting, failed and empty states, shared by the pages that list subjects.
import { SimpleGrid } from '@mantine/core';
import type { UseQueryResult } from '@tanstack/react-query';
import { EmptyState, ErrorState, SkeletonCard } from '@/ui';
import { IconSchool, iconSize } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';

export const subjectGrid = { base: 1, sm: 2, lg: 3 };

/** Six stand-in tiles while the subjects load; the failure with a retry when they could not. */
export function SubjectsLoading({ subjects }: { subjects: Pick<UseQueryResult<unknown, unknown>, 'isError' | 'error' | 'refetch' | 'isFetching'> }) {
  return subjects.isError ? (
    <ErrorState title="Couldn't load your courses" message={errorText(subjects.error)} onRetry={() => void subjects.refetch()} retrying={subjects.isFetching} />
  ) : (
    <SimpleGrid cols={subjectGrid} aria-busy="true">
      {Array.from({ length: 6 }, (_, i) => (
        <SkeletonCard key={i} />
      ))}
    </SimpleGrid>
  );
}

export function NoSubjects() {
  return (
    <EmptyState
      icon={<IconSchool size={iconSize.state} stroke={1.5} />}
      title="You have not been assigned any courses yet."
      message="Please contact your institute administration for assistance."
    />
  );
}
