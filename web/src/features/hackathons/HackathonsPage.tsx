import Link from 'next/link';
import { useQuery } from '@tanstack/react-query';
import { Anchor, Text } from '@mantine/core';
import { PageHeader, usePageTitle } from '@/ui';
import { fetchHackathons, hasAttempted, type Hackathon } from '@/lib/hackathons';
import { HackathonList } from './HackathonList';
import { contestPageHref, contestResultHref } from './links';
import { useNow } from './useNow';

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
  const now = useNow();
  const list = useQuery({ queryKey: ['hackathons', 'list'], queryFn: () => fetchHackathons() });
  return (
    <section className="hackathons-page">
      <PageHeader title="Hackathons" />
      <HackathonList
        hackathons={list.data}
        loading={list.isLoading}
        error={list.isError ? 'Failed to fetch hackathons' : undefined}
        onRetry={() => void list.refetch()}
        now={now}
        attempted={hasAttempted}
        titleHref={(h) => contestPageHref(h.id)}
        result={(h) => <ResultCell h={h} />}
        emptyTitle="No hackathons available"
        emptyMessage="Check back soon — your institute will publish contests here."
      />
    </section>
  );
}
