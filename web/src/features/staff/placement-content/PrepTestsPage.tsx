import { useState } from 'react';
import Link from '@/components/AppLink';
import { useQueryClient } from '@tanstack/react-query';
import { Button, Group } from '@mantine/core';
import { PageHeader, SectionCard, usePageTitle, type DataColumn } from '@/ui';
import { IconPlus } from '@/ui/icons';
import { can } from '@/features/staff/kit/permissions';
import { mayOpen } from '@/features/staff/kit/access';
import { useServerList } from '@/features/staff/kit/serverList';
import { deletePrepTest, fetchPrepTests, prepTestsKey, type PrepTest } from '@/features/staff/placement-content/api';
import { PagedTable, useStaffScope } from '../PagedTable';
import { DeleteAction } from '../rowActions';
import { PrepTestDialog } from './PrepTestForm';
import { prepPaths } from './paths';

export default function PrepTestsPage() {
  usePageTitle('Placement Preparation');
  const queryClient = useQueryClient();
  const { user } = useStaffScope();
  const [editing, setEditing] = useState<PrepTest | null>(null);
  const [creating, setCreating] = useState(false);
  const list = useServerList<PrepTest>({ key: prepTestsKey, fetch: fetchPrepTests });
  const refresh = () => void queryClient.invalidateQueries({ queryKey: prepTestsKey });

  // each action where the user may do it and open the page it leads to
  const may = {
    result: can(user, 'placementPreparation', 'result') && mayOpen(user, '/panel/placement_preparation/results'),
    edit: can(user, 'placementPreparation', 'edit'),
    questions: can(user, 'placementPreparation', 'edit') && mayOpen(user, '/panel/placement_preparation/add_ques'),
    delete: can(user, 'placementPreparation', 'delete'),
  };
  const actions: DataColumn<PrepTest> = {
    key: 'actions',
    header: 'Actions',
    render: (r) => (
      <Group gap={4} wrap="nowrap">
        {may.result ? (
          <Button size="xs" variant="light" component={Link} href={prepPaths.results(r.id)}>
            Result
          </Button>
        ) : null}
        {may.edit ? (
          <Button size="xs" variant="light" onClick={() => setEditing(r)}>
            Edit Detail
          </Button>
        ) : null}
        {may.questions ? (
          <Button size="xs" variant="light" component={Link} href={prepPaths.questions(r.id)}>
            View Questions
          </Button>
        ) : null}
        {may.delete ? (
          <DeleteAction thing="placement preparation" successText="Placement Preparation deleted successfully!!" onDelete={() => deletePrepTest(r.id)} onDone={refresh} />
        ) : null}
      </Group>
    ),
  };
  const columns: DataColumn<PrepTest>[] = [
    { key: 'title', header: 'Title', render: (r) => r.title || '—' },
    ...(Object.values(may).some(Boolean) ? [actions] : []),
  ];

  return (
    <>
      <PageHeader
        title="Placement Preparation"
        description="Preparation tests with their sections and questions."
        actions={
          can(user, 'placementPreparation', 'add') ? (
            <Button leftSection={<IconPlus size={16} />} onClick={() => setCreating(true)}>
              Create New
            </Button>
          ) : null
        }
      />
      <SectionCard>
        <PagedTable list={list} columns={columns} rowKey={(r) => r.id} label="Preparation tests" searchPlaceholder="Search by title" emptyTitle="No preparation tests yet" />
      </SectionCard>
      <PrepTestDialog opened={creating || editing !== null} editing={editing} onClose={() => {
        setCreating(false);
        setEditing(null);
      }} onSaved={refresh} />
    </>
  );
}
