// The hackathon list for staff: the shared contest list with create, edit, delete, status and results.
import Link from 'next/link';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Anchor, Button, Group } from '@mantine/core';
import { PageHeader, usePageTitle } from '@/ui';
import { IconPencil, IconPlus, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { fetchHackathons } from '@/lib/hackathons';
import { HackathonList } from '@/features/hackathons/HackathonList';
import { useNow } from '@/features/hackathons/useNow';
import { DeleteAction, StatusSwitch } from '../rowActions';
import { deleteHackathon, isActive, setHackathonActive, staffHackathonHref } from './hackathonsApi';

export function StaffHackathonsPage() {
  usePageTitle('Hackathons');
  const now = useNow();
  const qc = useQueryClient();
  const { showToast } = useToast();
  const list = useQuery({ queryKey: ['hackathons', 'list'], queryFn: () => fetchHackathons() });
  const refresh = () => void qc.invalidateQueries(['hackathons']);
  const create = (
    <Button component={Link} href={staffHackathonHref.create} leftSection={<IconPlus size={iconSize.inline} />}>
      Create Hackathon
    </Button>
  );
  return (
    <section className="staff-hackathons">
      <PageHeader title="Hackathons" description="Create and manage coding contests for your institute." actions={create} />
      <HackathonList
        hackathons={list.data}
        loading={list.isLoading}
        error={list.isError ? 'Failed to fetch hackathons' : undefined}
        onRetry={() => void list.refetch()}
        now={now}
        titleHref={(h) => staffHackathonHref.open(h.id)}
        result={(h) => (
          <Anchor component={Link} href={staffHackathonHref.results(h.id)} size="sm">
            Results
          </Anchor>
        )}
        extraColumns={[
          {
            key: 'active',
            header: 'Active',
            render: (h) => (
              <StatusSwitch
                active={isActive(h)}
                label={`Status of ${h.name}`}
                onChange={async (next) => {
                  await setHackathonActive(h.id, next);
                  showToast('success', 'Status updated');
                  refresh();
                }}
              />
            ),
          },
          {
            key: 'actions',
            header: 'Actions',
            render: (h) => (
              <Group gap={4} wrap="nowrap">
                <Button size="xs" variant="subtle" component={Link} href={staffHackathonHref.edit(h.id)} leftSection={<IconPencil size={iconSize.inline} />}>
                  Edit
                </Button>
                <DeleteAction thing="hackathon" onDelete={() => deleteHackathon(h.id)} successText="Hackathon deleted successfully" onDone={refresh} />
              </Group>
            ),
          },
        ]}
        emptyTitle="No hackathons yet"
        emptyMessage="Spin up your first contest and share the link with your students."
        emptyAction={
          <Button component={Link} href={staffHackathonHref.create}>
            Create your first hackathon
          </Button>
        }
      />
    </section>
  );
}
