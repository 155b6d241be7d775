// One tab of the catalogue (companies, roles or exams): filters kept in the address, "For you",
// the entries with tests 30 at a time, and those still without tests.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Alert, Button, Group, SegmentedControl, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { EmptyState, SectionCard, SelectField, SkeletonCard, TextField } from '@/ui';
import { IconSearch, iconSize } from '@/ui/icons';
import { useQueryState } from '@/lib/routing/queryState';
import { difficulties, kindNames, salaryFilters, sortChoices, type Entry, type Kind } from '@/features/placement/catalogue';
import {
  pageSize, useCardMeta, useCompanyTypes, useEntryList, useEntryStats, useForYou, useTargets, type CatalogueFilters,
} from '@/features/placement/queries';
import { text } from '@/features/placement/records';
import Link from '@/components/AppLink';
import { detailsHref } from '@/features/placement/links';
import { EntryCard, EntryLogo } from './EntryCard';
import { useBookmarkToggle } from './useBookmarkToggle';

const grid = { base: 1, sm: 2, lg: 3 };
const searchDelayMs = 300;

/** The filters of the address; unknown values count as none. */
export function useCatalogueFilters() {
  const [search, setSearch] = useQueryState('search', { defaultValue: '' });
  const [sort, setSort] = useQueryState('sort', { defaultValue: 'newest' });
  const [type, setType] = useQueryState('type', { defaultValue: '' });
  const [difficulty, setDifficulty] = useQueryState('difficulty', { defaultValue: '' });
  const [salary, setSalary] = useQueryState('salary', { defaultValue: '' });
  const [saved, setSaved] = useQueryState('saved', { defaultValue: '' });
  const filters: CatalogueFilters = {
    search,
    sort: sortChoices.some((s) => s.value === sort) ? sort : 'newest',
    type,
    difficulty: (difficulties as readonly string[]).includes(difficulty) ? difficulty : '',
    salary: salaryFilters.some((s) => s.value === salary) ? salary : '',
    saved: saved === '1',
  };
  const set = { search: setSearch, sort: setSort, type: setType, difficulty: setDifficulty, salary: setSalary, saved: setSaved };
  return { filters, set };
}

function ListError({ kind, onRetry, retrying }: { kind: string; onRetry: () => void; retrying: boolean }) {
  return (
    <Alert color="red" role="alert" className="catalogue-error">
      <Group gap="xs">
        <Text size="sm">{`Couldn't load ${kind}. Check your connection.`}</Text>
        <Button size="xs" variant="light" color="red" onClick={onRetry} loading={retrying}>
          Try again
        </Button>
      </Group>
    </Alert>
  );
}

function ForYouSection({ kind, typeName }: { kind: Kind; typeName: (e: Entry) => string }) {
  const forYou = useForYou(kind);
  const data = forYou.data;
  if (!data) return null;
  return (
    <SectionCard title={`For you · Weak topic: ${data.topic.topic_name}, ${Math.round(data.topic.mastery)}%`} className="for-you" aria-label="For you">
      <SimpleGrid cols={{ base: 1, sm: 2, lg: 3 }}>
        {data.entries.map((e) => (
          <Link key={String(e.com_id)} href={detailsHref(e.com_id)} className="for-you-entry" style={{ textDecoration: 'none', color: 'inherit', display: 'flex', gap: 'var(--mantine-spacing-sm)', alignItems: 'center' }}>
            <EntryLogo entry={e} kind={kind} size={32} />
            <Stack gap={0}>
              <Text size="sm" fw={600}>
                {text(e.com_name)}
              </Text>
              <Text size="xs" c="dimmed">
                {typeName(e)}
              </Text>
            </Stack>
          </Link>
        ))}
      </SimpleGrid>
    </SectionCard>
  );
}

function useSentinel(onVisible: () => void, active: boolean) {
  const ref = useRef<HTMLDivElement>(null);
  const callback = useRef(onVisible);
  callback.current = onVisible;
  useEffect(() => {
    const el = ref.current;
    if (!el || !active || typeof IntersectionObserver === 'undefined') return;
    const o = new IntersectionObserver((seen) => seen.some((s) => s.isIntersecting) && callback.current(), { rootMargin: '200px' });
    o.observe(el);
    return () => o.disconnect();
  }, [active]);
  return ref;
}

export function KindTab({ kind }: { kind: Kind }) {
  const names = kindNames[kind];
  const { filters, set } = useCatalogueFilters();
  const [typed, setTyped] = useState(filters.search);
  const setSearch = useRef(set.search);
  setSearch.current = set.search;
  useEffect(() => setTyped(filters.search), [filters.search]);
  useEffect(() => {
    if (typed === filters.search) return;
    const t = setTimeout(() => void setSearch.current(typed || null), searchDelayMs);
    return () => clearTimeout(t);
  }, [typed, filters.search]);

  const types = useCompanyTypes(kind);
  const typeNames = useMemo(() => new Map((types.data ?? []).map((t) => [t.id, t.name])), [types.data]);
  const typeName = (e: Entry) => typeNames.get(text(e.com_type_id)) ?? '';
  const bookmarks = useBookmarkToggle();
  const savedIds = filters.saved ? (bookmarks.bookmarks.data ?? []).map((b) => b.entryId) : null;
  const waitingForSaved = filters.saved && !bookmarks.bookmarks.data;
  const withTests = useEntryList(kind, filters, true, savedIds, !waitingForSaved && !(savedIds && !savedIds.length));
  const comingSoon = useEntryList(kind, filters, false, savedIds, !waitingForSaved && !(savedIds && !savedIds.length));
  const targets = useTargets();
  const pinned = targets.data?.[kind] ? String(targets.data[kind]!.com_id) : null;

  const entries = useMemo(() => {
    const all = (withTests.data?.pages ?? []).flatMap((p) => p.entries);
    const seen = new Set<string>();
    const unique = all.filter((e) => !seen.has(String(e.com_id)) && seen.add(String(e.com_id)));
    // the pinned entry leads the list; targets never change a score
    return pinned ? [...unique.filter((e) => String(e.com_id) === pinned), ...unique.filter((e) => String(e.com_id) !== pinned)] : unique;
  }, [withTests.data, pinned]);
  const soonAll = useMemo(() => (comingSoon.data?.pages ?? []).flatMap((p) => p.entries), [comingSoon.data]);
  // A reply larger than the page asked for is drawn 30 cards at a time all the same: the grid
  // grows by a page as its end comes into view, and asks the server once what it has is shown.
  const listKey = JSON.stringify([kind, filters, savedIds]);
  const [drawn, setDrawn] = useState({ key: listKey, cards: pageSize, soon: pageSize });
  const shown = drawn.key === listKey ? drawn : { key: listKey, cards: pageSize, soon: pageSize };
  const visible = useMemo(() => entries.slice(0, shown.cards), [entries, shown.cards]);
  const soon = useMemo(() => soonAll.slice(0, shown.soon), [soonAll, shown.soon]);
  const ids = useMemo(() => visible.map((e) => String(e.com_id)), [visible]);
  const meta = useCardMeta(ids);
  const stats = useEntryStats(ids);
  const moreCards = entries.length > shown.cards;
  const sentinel = useSentinel(() => {
    if (moreCards) setDrawn({ ...shown, cards: shown.cards + pageSize });
    else if (withTests.hasNextPage && !withTests.isFetchingNextPage) void withTests.fetchNextPage();
  }, moreCards || Boolean(withTests.hasNextPage));

  const card = (e: Entry, soonCard = false) => {
    const id = String(e.com_id);
    return (
      <EntryCard
        key={id}
        entry={e}
        kind={kind}
        typeName={typeName(e)}
        meta={meta.data?.get(id)}
        stats={stats.data?.get(id)}
        pinned={pinned === id}
        saved={bookmarks.isSaved(id)}
        savingBusy={bookmarks.isBusy(id)}
        onToggleSaved={() => void bookmarks.toggle(id, text(e.com_name))}
        comingSoon={soonCard}
      />
    );
  };

  const filterBar = (
    <Group gap="sm" align="flex-end" wrap="wrap" className="catalogue-filters">
      <TextField
        label="Search"
        placeholder={`Search ${names.many}`}
        leftSection={<IconSearch size={iconSize.inline} />}
        value={typed}
        onChange={(e) => setTyped(e.currentTarget.value)}
        w={220}
      />
      <SelectField label="Sort" data={sortChoices.map((s) => ({ value: s.value, label: s.label }))} value={filters.sort} onChange={(v) => void set.sort(v === 'newest' ? null : v)} w={160} />
      <SelectField
        label="Type"
        data={[{ value: '', label: 'All types' }, ...(types.data ?? []).map((t) => ({ value: t.id, label: t.name }))]}
        value={filters.type}
        onChange={(v) => void set.type(v || null)}
        w={170}
      />
      <SelectField
        label="Difficulty"
        data={[{ value: '', label: 'Any difficulty' }, ...difficulties.map((d) => ({ value: d, label: d }))]}
        value={filters.difficulty}
        onChange={(v) => void set.difficulty(v || null)}
        w={160}
      />
      <SelectField
        label="Salary"
        data={[{ value: '', label: 'Any salary' }, ...salaryFilters.map((s) => ({ value: s.value, label: s.label }))]}
        value={filters.salary}
        onChange={(v) => void set.salary(v || null)}
        w={170}
      />
      <SegmentedControl
        aria-label="Show"
        data={[
          { value: '', label: 'All' },
          { value: '1', label: 'Saved' },
        ]}
        value={filters.saved ? '1' : ''}
        onChange={(v) => void set.saved(v || null)}
      />
    </Group>
  );

  const nothingSaved = filters.saved && bookmarks.bookmarks.data && !bookmarks.bookmarks.data.length;
  const loading = withTests.isLoading && withTests.fetchStatus !== 'idle';

  return (
    <Stack gap="md" className="kind-tab" data-kind={kind}>
      {filterBar}
      {filters.saved ? null : <ForYouSection kind={kind} typeName={typeName} />}
      {withTests.isError ? (
        // one notice for both lists: its "Try again" asks again for each that failed
        <ListError
          kind={names.many}
          onRetry={() => {
            void withTests.refetch();
            if (comingSoon.isError) void comingSoon.refetch();
          }}
          retrying={withTests.isFetching || comingSoon.isFetching}
        />
      ) : loading || waitingForSaved ? (
        <SimpleGrid cols={grid} aria-busy="true">
          {Array.from({ length: 3 }, (_, i) => (
            <SkeletonCard key={i} />
          ))}
        </SimpleGrid>
      ) : nothingSaved ? (
        <EmptyState title={`No saved ${names.many} yet`} message={`Save a ${names.one} with its star to find it here.`} />
      ) : entries.length ? (
        <SimpleGrid cols={grid} className="entry-list">
          {visible.map((e) => card(e))}
        </SimpleGrid>
      ) : soon.length ? null : (
        <EmptyState title={`No ${names.many} match these filters`} />
      )}
      <div ref={sentinel} aria-hidden="true" />
      {withTests.isFetchingNextPage ? (
        <Text size="sm" c="dimmed" ta="center" role="status">
          Loading more…
        </Text>
      ) : null}
      {comingSoon.isError && withTests.isError ? null : comingSoon.isError ? (
        <ListError kind={names.many} onRetry={() => void comingSoon.refetch()} retrying={comingSoon.isFetching} />
      ) : soon.length ? (
        <section className="coming-soon" aria-label="Coming soon">
          <Title order={3} fz="md">
            Coming soon
          </Title>
          <Text size="sm" c="dimmed" mb="sm">
            Their tests are being added. Save one to find it quickly when they arrive.
          </Text>
          <SimpleGrid cols={grid}>{soon.map((e) => card(e, true))}</SimpleGrid>
          {soonAll.length > shown.soon || comingSoon.hasNextPage ? (
            <Button
              variant="subtle"
              mt="sm"
              onClick={() => (soonAll.length > shown.soon ? setDrawn({ ...shown, soon: shown.soon + pageSize }) : void comingSoon.fetchNextPage())}
              loading={comingSoon.isFetchingNextPage}
            >
              Show more
            </Button>
          ) : null}
        </section>
      ) : null}
    </Stack>
  );
}
