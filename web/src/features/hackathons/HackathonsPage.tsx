import Link from '@/components/AppLink';
import { Anchor, Text } from '@mantine/core';
import { PageHeader, usePageTitle } from '@/ui';
import { hasAttempted, type Hackathon } from '@/features/hackathons';
import { HackathonList, useHackathonList } from './HackathonList';
import { contestPageHref, contestResultHref } from './links';

function ResultCell({ h }: { h: Hackathon }) {
  if (!hasAttempted(h)) return <Text size="sm" c="dimmed">Not attempted</Text>;
  return (
    <Anchor component={Link} href={contestResultHref(h.id)} size="sm">
      View result
    </Anchor>
  );
}

export default function HackathonsPage() {
  usePageTitle('Hackathons');
  const list = useHackathonList();
  return (
    <section className="hackathons-page">
      <PageHeader title="Hackathons" />
      <HackathonList
        {...list}
        attempted={hasAttempted}
        titleHref={(h) => contestPageHref(h.id)}
        result={(h) => <ResultCell h={h} />}
        emptyTitle="No hackathons available"
        emptyMessage="Check back soon — your institute will publish contests here."
      />
    </section>
  );
}
