import Link from '@/components/AppLink';
import { useQueryClient } from '@tanstack/react-query';
import { Button, Group } from '@mantine/core';
import { PageHeader, SectionCard, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { IconPencil, IconPlus } from '@/ui/icons';
import { useServerList } from '@/features/staff/kit/serverList';
import { deleteInterviewSet, fetchInterviewSets, interviewSetsKey, type InterviewSet } from '@/features/staff/placement-content/interviews';
import { PagedTable } from '../PagedTable';
import { DeleteAction } from '../rowActions';
import { interviewPaths } from './paths';

export const shownDate = (v: string) => {
  if (!v) return '—';
  const d = new Date(v);
  return Number.isNaN(d.getTime()) ? v : d.toLocaleDateString();
};

export default function InterviewSetsPage() {
  usePageTitle('AI Interview');
  const queryClient = useQueryClient();
  const list = useServerList<InterviewSet>({ key: interviewSetsKey, fetch: fetchInterviewSets });
  const refresh = () => void queryClient.invalidateQueries({ queryKey: interviewSetsKey });
  const columns: DataColumn<InterviewSet>[] = [
    { key: 'name', header: 'Title', render: (r) => r.name || '—' },
    { key: 'type', header: 'Type', render: (r) => r.type || '—' },
    { key: 'difficulty', header: 'Difficulty', render: (r) => (r.difficulty ? <StatusBadge tone="neutral">{r.difficulty}</StatusBadge> : '—') },
    { key: 'created', header: 'Created At', render: (r) => shownDate(r.createdAt) },
    {
      key: 'actions',
      header: 'Actions',
      render: (r) => (
        <Group gap={4} wrap="nowrap">
          <Button size="xs" variant="light" leftSection={<IconPencil size={14} />} component={Link} href={interviewPaths.view(r.id)}>
            Edit
          </Button>
          <DeleteAction thing="AI interview" successText="AI Interview deleted successfully" onDelete={() => deleteInterviewSet(r.id)} onDone={refresh} />
        </Group>
      ),
    },
  ];
  return (
    <>
      <PageHeader
        title="AI Interview"
        description="Interview sets that students practise with."
        actions={
          <Button component={Link} href={interviewPaths.view()} leftSection={<IconPlus size={16} />}>
            Create New
          </Button>
        }
      />
      <SectionCard>
        <PagedTable list={list} columns={columns} rowKey={(r) => r.id} label="AI interview sets" searchPlaceholder="Search by title" emptyTitle="No interview sets yet" />
      </SectionCard>
    </>
  );
}
