// "Submissions": the learner's earlier submissions of the problem; a row opens its code.
import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { UnstyledButton } from '@mantine/core';
import { DataTable, ErrorState, LoadingState, StatusBadge, type DataColumn } from '@/ui';
import { CodeViewerDialog } from '@/features/practice/CodeViewerDialog';
import { fetchSubmissions, requestErrorText, secondsText, type PastSubmission } from '@/features/practice';

export const submissionsKey = (problemId: string) => ['problem-submissions', problemId] as const;

export function SubmissionsTab({ problemId }: { problemId: string }) {
  const [open, setOpen] = useState<PastSubmission | null>(null);
  const list = useQuery({
    queryKey: submissionsKey(problemId),
    queryFn: () => fetchSubmissions(problemId),
    retry: false,
    staleTime: 0,
  });
  const columns: DataColumn<PastSubmission>[] = [
    {
      key: 'status',
      header: 'Status',
      // a button, so the code opens from the keyboard too
      render: (s) => (
        <UnstyledButton
          aria-label={`${s.passed ? 'Accepted' : 'Failed'}: view code`}
          onClick={(e) => {
            e.stopPropagation();
            setOpen(s);
          }}
        >
          <StatusBadge tone={s.passed ? 'success' : 'danger'}>{s.passed ? 'Accepted' : 'Failed'}</StatusBadge>
        </UnstyledButton>
      ),
    },
    { key: 'time', header: 'Time Taken', render: (s) => (s.time === null ? '—' : secondsText(s.time)) },
    { key: 'language', header: 'Language', render: (s) => s.language || '—' },
  ];
  let body;
  if (list.isLoading) body = <LoadingState label="Loading submissions..." />;
  else if (list.isError) body = <ErrorState title="Could not load submissions" message={requestErrorText(list.error)} onRetry={() => void list.refetch()} retrying={list.isFetching} />;
  else {
    body = (
      <DataTable
        label="Submissions"
        columns={columns}
        rows={list.data}
        rowKey={(s) => s.id}
        emptyTitle="No submissions found for this problem yet."
        onRowClick={setOpen}
      />
    );
  }
  return (
    <div className="problem-submissions">
      {body}
      <CodeViewerDialog opened={open !== null} onClose={() => setOpen(null)} submission={open} />
    </div>
  );
}
