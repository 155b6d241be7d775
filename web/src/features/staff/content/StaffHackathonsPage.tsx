// The hackathon list for staff: the shared contest list with create, edit, delete, status and results.
import Link from '@/components/AppLink';
import { useQueryClient } from '@tanstack/react-query';
import { Anchor, Button, Group } from '@mantine/core';
import { PageHeader, usePageTitle } from '@/ui';
import { IconPencil, IconPlus, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { HackathonList, useHackathonList } from '@/features/hackathons/HackathonList';
import { DeleteAction, StatusSwitch } from '../rowActions';
import { deleteHackathon, isActive, setHackathonActive, staffHackathonHref } from './hackathonsApi';

export function StaffHackathonsPage() {
  usePageTitle('Hackathons');
  const list = useHackathonList();
  const qc = useQueryClient();
  const { showToast } = useToast();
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
        {...list}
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
