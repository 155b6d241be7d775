// My Labs: the learner's subjects by category; a subject opens the labs of its courses.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import Link from '@/components/AppLink';
import { Button, Card, Image, SimpleGrid, Stack, Text } from '@mantine/core';
import { EmptyState, PageHeader, TabSet, usePageTitle } from '@/ui';
import { IconLock, iconSize } from '@/ui/icons';
import { NoSubjects, SubjectsLoading, subjectGrid } from '@/features/courses/SubjectStates';
import { getAuthToken } from '@/lib/auth/token';
import { useOnline } from '@/lib/cache/useOnline';
import { useSubjects } from '@/features/courses/queries';
import { fallbackThumbnail, orderCategories, safeThumbnail, type CategoryGroup, type SubjectTile } from '@/features/courses/records';
import { duzivevLabStore } from '@/features/labs';
import { useQueryState } from '@/lib/routing/queryState';
import { useAppSelector } from '@/store/hooks';
import { readView, storeView, type LabsView } from './myLabs';
import { SubjectLabs, type Selection } from './SubjectLabs';

const grid = subjectGrid;

interface Group {
  id: string;
  name: string;
  tiles: SubjectTile[];
}

function SignedOut() {
  return (
    <EmptyState
      titleOrder={1}
      icon={<IconLock size={iconSize.state} stroke={1.5} />}
      title="You must be logged in to view this page"
      action={
        <Button component={Link} href="/sign_in">
          Go to sign in →
        </Button>
      }
    />
  );
}

function Tile({ tile, onOpen }: { tile: SubjectTile; onOpen(): void }) {
  return (
    <Card component="button" type="button" onClick={onOpen} className="lab-subject-tile" data-subject={tile.sub_category_id} withBorder style={{ textAlign: 'start', cursor: 'pointer' }}>
      <Card.Section>
        <Image src={safeThumbnail(tile.thumbnail)} fallbackSrc={fallbackThumbnail} alt="" h={120} fit="cover" />
      </Card.Section>
      <Text fw={600} lineClamp={2} mt="sm" className="subject-name">
        {String(tile.name ?? '')}
      </Text>
    </Card>
  );
}

function useLabsView(): [LabsView, (v: LabsView) => void] {
  const [view, setView] = useState<LabsView>('list');
  useEffect(() => setView(readView()), []);
  const choose = useCallback((v: LabsView) => {
    storeView(v);
    setView(v);
  }, []);
  return [view, choose];
}

function MyLabs() {
  const user = useAppSelector((s) => s.userData) as Record<string, unknown> | null;
  // a learner outside any institute sees only the subjects they are enrolled in
  const noInstitute = Number(user?.school_id ?? 0) === 0;
  const userId = (user?.user_id ?? null) as number | null;
  const online = useOnline();
  const subjects = useSubjects();
  const [s, setS] = useQueryState('s');
  const [cat, setCat] = useQueryState('cat');
  const [node, setNode] = useQueryState('node');
  const [lab, setLab] = useQueryState('lab');
  const [view, setView] = useLabsView();

  useEffect(() => {
    if (online) void duzivevLabStore.refresh();
    // once, when the page opens
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const groups = useMemo<Group[]>(
    () =>
      orderCategories<CategoryGroup>(subjects.data ?? [])
        .map((g) => ({ id: String(g.category_id), name: String(g.category_name ?? ''), tiles: noInstitute ? g.sub_categories.filter((t) => t.purchased === true) : g.sub_categories }))
        .filter((g) => g.tiles.length > 0),
    [subjects.data, noInstitute],
  );
  const tile = useMemo(() => (s === null ? null : groups.flatMap((g) => g.tiles).find((t) => String(t.sub_category_id) === s) ?? null), [groups, s]);

  const select = useCallback(
    (next: Selection) => {
      void setNode(next.node);
      void setLab(next.lab);
    },
    [setNode, setLab],
  );
  const openSubject = (id: string | null) => {
    void setS(id);
    select({ node: null, lab: null });
  };

  const known = subjects.data !== undefined;
  useEffect(() => {
    if (!known) return;
    if (cat !== null && !groups.some((g) => g.id === cat)) void setCat(null);
    if (s !== null && !tile) openSubject(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [known, cat, s, tile, groups]);

  const page = (content: ReactNode) => (
    <Stack gap="md" className="my-labs">
      <PageHeader title="My Labs" />
      {content}
    </Stack>
  );
  if (!known) return page(<SubjectsLoading subjects={subjects} />);
  if (!groups.length) return page(<NoSubjects />);

  if (tile) {
    return page(
      <SubjectLabs
        key={tile.sub_category_id}
        tile={tile}
        online={online}
        userId={userId}
        view={view}
        onView={setView}
        selection={{ node, lab }}
        onSelect={select}
        onBack={() => openSubject(null)}
      />,
    );
  }

  const tiles = (list: SubjectTile[]) => (
    <SimpleGrid cols={grid}>
      {list.map((t) => (
        <Tile key={t.sub_category_id} tile={t} onOpen={() => openSubject(String(t.sub_category_id))} />
      ))}
    </SimpleGrid>
  );
  const selected = cat !== null && groups.some((g) => g.id === cat) ? cat : 'all';
  const all = (
    <Stack gap="lg">
      {groups.map((g) => (
        <section key={g.id} className="category-section" data-category={g.id} aria-label={g.name}>
          <Text component="h2" fw={600} size="lg" mb="sm">
            {g.name}
          </Text>
          {tiles(g.tiles)}
        </section>
      ))}
    </Stack>
  );

  return page(
    <TabSet
      value={selected}
      onChange={(v) => void setCat(v === 'all' ? null : v)}
      tabs={[{ value: 'all', label: 'All Courses', content: all }, ...groups.map((g) => ({ value: g.id, label: g.name, content: tiles(g.tiles) }))]}
    />,
  );
}

export default function MyLabsPage() {
  usePageTitle('My Labs');
  const [token, setToken] = useState<string | null | undefined>(undefined);
  useEffect(() => setToken(getAuthToken()), []);
  if (token === undefined) return null;
  if (!token) return <SignedOut />;
  return <MyLabs />;
}
