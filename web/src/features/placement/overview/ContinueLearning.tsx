// "Continue learning": the learner's companies, roles and exams in progress and finished.
import { useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { Button, Card, Chip, Group, SimpleGrid, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, SectionCard, SkeletonCard, StatusBadge, TabSet, TextField } from '@/ui';
import { IconStar } from '@/ui/icons';
import { ScrollSentinel } from '@/features/labs/ScrollSentinel';
import { currentUserId, storedUser } from '@/lib/auth/currentUser';
import { useQueryState } from '@/lib/routing/queryState';
import { kindOf, kinds, type Kind } from '@/features/placement/catalogue';
import { filterCards, kindWords, learningCards, noMatchText, takenLine, type LearningCard } from '@/features/placement/overview/figures';
import { useContinueLearning } from '@/features/placement/overview/queries';
import { useEntryStats } from '@/features/placement/queries';
import { EntryLogo } from '../EntryCard';

const step = 6;
const pct = (v: number | null) => (v === null ? '—' : `${Math.round(v)}%`);

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <Stack gap={0}>
      <Text size="xs" c="dimmed">
        {label}
      </Text>
      <Text size="sm" fw={600}>
        {value}
      </Text>
    </Stack>
  );
}

function LearningCardView({ c }: { c: LearningCard }) {
  return (
    <Card withBorder component={Link} href={c.href} className="learning-card" data-entry={c.id}>
      <Stack gap="xs">
        <Group gap="sm" wrap="nowrap">
          <EntryLogo entry={c.entry} kind={c.kind} />
          <Stack gap={0} style={{ minWidth: 0 }}>
            <Text fw={600} lineClamp={1}>
              {c.name}
            </Text>
            <Text size="xs" c="dimmed" lineClamp={1}>
              {[kindWords[c.kind], c.typeName, c.difficulty].filter(Boolean).join(' · ')}
            </Text>
          </Stack>
        </Group>
        {c.pinned ? (
          <StatusBadge tone="info" leftSection={<IconStar size={12} aria-hidden="true" />}>
            Your target
          </StatusBadge>
        ) : null}
        <Text size="sm">
          {takenLine(c)}
          {c.taken > 0 && c.score !== null ? ` · ${pct(c.score)}` : ''}
        </Text>
        <Group gap="lg">
          <Figure label="Score" value={pct(c.score)} />
          <Figure label="Accuracy" value={pct(c.accuracy)} />
          {c.finished ? (
            <Figure label="Tests" value={`${c.taken}/${c.total}`} />
          ) : (
            <Figure label="Last test" value={c.lastTopic ? `Last: ${[c.lastTopic, c.lastPart].filter(Boolean).join(' · ')}` : '—'} />
          )}
        </Group>
      </Stack>
    </Card>
  );
}

function CardList({ cards, all, search, kind, empty }: { cards: LearningCard[]; all: number; search: string; kind: Kind | null; empty: [string, string] }) {
  const [shown, setShown] = useState(step);
  const visible = cards.slice(0, shown);
  if (!all) return <EmptyState title={empty[0]} message={empty[1]} />;
  if (!cards.length) return <EmptyState title={noMatchText(search, kind)} />;
  return (
    <Stack gap="sm">
      <SimpleGrid cols={{ base: 1, sm: 2, lg: 3 }} className="learning-cards">
        {visible.map((c) => (
          <LearningCardView key={c.id} c={c} />
        ))}
      </SimpleGrid>
      <Text size="xs" c="dimmed" role="status">
        {`Showing ${visible.length} of ${cards.length}`}
      </Text>
      {shown < cards.length ? <ScrollSentinel onVisible={() => setShown((n) => n + step)} /> : null}
    </Stack>
  );
}

export function ContinueLearning({ pinned }: { pinned: string[] }) {
  const { inProgress, completed } = useContinueLearning();
  const [search, setSearch] = useQueryState('search', { defaultValue: '' });
  const [module, setModule] = useQueryState('module', { defaultValue: '' });
  const kind = kindOf(module);
  const userId = currentUserId();
  const campus = storedUser()?.school_id;
  const ids = useMemo(
    () => [...new Set([...(inProgress.data ?? []), ...(completed.data ?? [])].map((r) => String(r.com_id ?? r.company_id ?? '')).filter(Boolean))],
    [inProgress.data, completed.data],
  );
  const stats = useEntryStats(ids);
  const statMap = stats.data ?? new Map();
  const lists = [
    { value: 'progress', label: 'In progress', q: inProgress, finished: false, empty: ['Nothing in progress', 'Pick a test to start. Take it as often as you like; your latest score counts.'] as [string, string] },
    { value: 'finished', label: 'Finished', q: completed, finished: true, empty: ['Nothing finished yet', 'Take every test in a company, role or exam to see it here.'] as [string, string] },
  ];
  return (
    <SectionCard
      title="Continue learning"
      actions={
        <Button component={Link} href="/app/placement_preparation?tab=my-tests" variant="subtle" size="xs">
          View all
        </Button>
      }
    >
      <Stack gap="sm" className="continue-learning">
        <Group gap="sm" align="flex-end">
          <TextField label="Search your tests" value={search} onChange={(e) => void setSearch(e.currentTarget.value || null)} />
          <Group gap="xs" role="group" aria-label="Kind">
            {kinds.map((k) => (
              <Chip key={k} size="sm" checked={module === k} onChange={() => void setModule(module === k ? null : k)}>
                {kindWords[k]}
              </Chip>
            ))}
          </Group>
        </Group>
        <TabSet
          tabs={lists.map((l) => {
            const all = learningCards(l.q.data ?? [], l.finished, statMap, pinned, userId, campus);
            return {
              value: l.value,
              label: l.label,
              content: l.q.isError ? (
                <ErrorState title={`Couldn't load ${l.label.toLowerCase()}`} onRetry={() => void l.q.refetch()} />
              ) : l.q.isLoading ? (
                <SkeletonCard />
              ) : (
                <CardList key={`${search}|${module}`} cards={filterCards(all, search, kind)} all={all.length} search={search} kind={kind} empty={l.empty} />
              ),
            };
          })}
        />
      </Stack>
    </SectionCard>
  );
}
