// "My tests": every test the learner started, the latest attempt of each with its earlier tries.
import Link from '@/components/AppLink';
import { useEffect, useMemo, useState } from 'react';
import { Alert, Button, Card, Group, Pagination, SegmentedControl, Stack, Text } from '@mantine/core';
import { EmptyState, SelectField, SkeletonCard, StatusBadge } from '@/ui';
import { useQueryState } from '@/lib/routing/queryState';
import { kindOf } from '@/features/placement/catalogue';
import { resultHref, runnerHref } from '@/features/placement/links';
import { arrangeMyTests, groupAttempts, myTestBands, myTestSorts, myTestsPageSize, triesText, type MyTest, type MyTestSort } from '@/features/placement/myTests';
import { useHistory } from '@/features/placement/queries';
import type { Band } from '@/features/placement/bands';
import { text } from '@/features/placement/records';

function runnerTarget(t: MyTest) {
  const a = t.latest;
  return {
    placementId: a.placement_id,
    ctaId: a.attachment_id,
    roundType: a.round_type,
    topicId: a.topic_id,
    topicName: a.topic_name,
    entryId: a.company_id,
    entryName: a.company_name,
    kind: kindOf(a.module),
  };
}

function TestRow({ t }: { t: MyTest }) {
  const a = t.latest;
  const tries = triesText(t);
  return (
    <Card withBorder className="my-test" data-attachment={t.key}>
      <Group justify="space-between" wrap="wrap" gap="sm">
        <Stack gap={2} style={{ minWidth: 0 }}>
          <Text fw={600}>{text(a.test_name ?? a.title) || text(a.topic_name)}</Text>
          <Text size="sm" c="dimmed">
            {[text(a.topic_name), text(a.company_name)].filter(Boolean).join(' · ')}
          </Text>
          <Group gap="xs">
            <StatusBadge tone={t.finished ? 'success' : 'info'}>{t.finished ? 'Finished' : 'In progress'}</StatusBadge>
            {t.score !== null ? <Text size="sm">{`${Math.round(t.score)}%`}</Text> : null}
            {t.timeRanOut ? <StatusBadge tone="warning">Time ran out</StatusBadge> : null}
            {tries ? (
              <Text size="xs" c="dimmed">
                {tries}
              </Text>
            ) : null}
          </Group>
        </Stack>
        <Group gap="xs">
          {t.finished ? (
            <>
              <Button component={Link} variant="light" size="xs" href={resultHref({ placementId: a.placement_id, attemptId: a.attempt_id, ctaId: a.attachment_id, roundType: a.round_type, topicId: a.topic_id })}>
                Review
              </Button>
              <Button component={Link} size="xs" href={runnerHref(runnerTarget(t))}>
                Retake
              </Button>
            </>
          ) : (
            <Button component={Link} size="xs" href={runnerHref({ ...runnerTarget(t), attemptId: a.attempt_id })}>
              Resume test
            </Button>
          )}
        </Group>
      </Group>
    </Card>
  );
}

export function MyTestsTab() {
  const history = useHistory();
  const [sort, setSort] = useQueryState('mt_sort', { defaultValue: 'latest' });
  const [band, setBand] = useQueryState('mt_band', { defaultValue: '' });
  const [page, setPage] = useState(1);
  const chosenSort = (myTestSorts.some((s) => s.value === sort) ? sort : 'latest') as MyTestSort;
  const chosenBand = (myTestBands.some((b) => b.value === band) ? band : null) as Band | null;
  const tests = useMemo(() => arrangeMyTests(groupAttempts(history.data ?? []), chosenSort, chosenBand), [history.data, chosenSort, chosenBand]);
  const pages = Math.max(1, Math.ceil(tests.length / myTestsPageSize));
  useEffect(() => setPage(1), [chosenSort, chosenBand]);
  const shown = tests.slice((Math.min(page, pages) - 1) * myTestsPageSize, Math.min(page, pages) * myTestsPageSize);

  if (history.isError) {
    return (
      <Alert color="red" role="alert" className="catalogue-error">
        <Group gap="xs">
          <Text size="sm">Couldn't load your tests. Check your connection.</Text>
          <Button size="xs" variant="light" color="red" onClick={() => void history.refetch()} loading={history.isFetching}>
            Try again
          </Button>
        </Group>
      </Alert>
    );
  }
  if (history.isLoading) return <SkeletonCard />;
  if (!history.data?.length) {
    return <EmptyState title="No tests yet" message="Pick a test to start. Take it as often as you like; your latest score counts." />;
  }
  return (
    <Stack gap="md" className="my-tests">
      <Group gap="sm" align="flex-end" wrap="wrap">
        <SelectField label="Sort" data={myTestSorts} value={chosenSort} onChange={(v) => void setSort(v === 'latest' ? null : v)} w={200} />
        <SegmentedControl
          aria-label="Score band"
          data={[{ value: '', label: 'All' }, ...myTestBands]}
          value={chosenBand ?? ''}
          onChange={(v) => void setBand(v || null)}
        />
      </Group>
      {shown.length ? shown.map((t) => <TestRow key={t.key} t={t} />) : <EmptyState title="No tests in this band" />}
      {pages > 1 ? <Pagination total={pages} value={Math.min(page, pages)} onChange={setPage} aria-label="Pages" /> : null}
    </Stack>
  );
}
