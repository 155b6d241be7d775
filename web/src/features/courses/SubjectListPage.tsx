// The learner's subjects by category, with a tab per category kept in the address.
import { useEffect, useMemo, useRef } from 'react';
import { Alert, Button, Group, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { PageHeader, TabSet, usePageTitle } from '@/ui';
import { useToast } from '@/components/Toast';
import { useSubjects } from '@/features/courses/queries';
import { coursePageHref, isIndependentLearner, lessonHref, orderCategories, type CategoryGroup, type SubjectTile as Tile } from '@/features/courses/records';
import { useQueryState } from '@/lib/routing/queryState';
import { useAppSelector } from '@/store/hooks';
import { SubjectTile } from './SubjectTile';
import { NoSubjects, SubjectsLoading, subjectGrid } from './SubjectStates';

const grid = subjectGrid;

interface Section {
  id: string;
  name: string;
  tiles: Tile[];
}

function sectionList(sections: Section[]) {
  return (
    <Stack gap="lg">
      {sections.map((s) => (
        <section key={s.id} className="category-section" data-category={s.id} aria-label={s.name}>
          <Title order={2} fz="lg" mb="sm">
            {s.name}
          </Title>
          <Tiles tiles={s.tiles} hrefOf={(t) => lessonHref(t.sub_category_id)} />
        </section>
      ))}
    </Stack>
  );
}

function Tiles({ tiles, hrefOf, explore }: { tiles: Tile[]; hrefOf: (t: Tile) => string; explore?: boolean }) {
  return (
    <SimpleGrid cols={grid}>
      {tiles.map((t) => (
        <SubjectTile key={t.sub_category_id} tile={t} href={hrefOf(t)} explore={explore} />
      ))}
    </SimpleGrid>
  );
}

export default function SubjectListPage() {
  usePageTitle('My Courses');
  const user = useAppSelector((s) => s.userData) as Record<string, unknown>;
  const independent = isIndependentLearner(user);
  const subjects = useSubjects();
  const [cat, setCat] = useQueryState('cat');
  const { showToast } = useToast();
  const explore = useRef<HTMLDivElement>(null);

  const groups = useMemo(() => orderCategories<CategoryGroup>(subjects.data ?? []), [subjects.data]);
  const sections = useMemo<Section[]>(
    () =>
      groups
        .map((g) => ({
          id: String(g.category_id),
          name: String(g.category_name ?? ''),
          tiles: independent ? g.sub_categories.filter((s) => s.purchased === true) : g.sub_categories,
        }))
        .filter((s) => s.tiles.length > 0),
    [groups, independent],
  );
  const others = useMemo(
    () => (independent ? groups.flatMap((g) => g.sub_categories.filter((s) => s.purchased !== true).map((tile) => ({ tile, category: String(g.category_name ?? '') }))) : []),
    [groups, independent],
  );

  const known = subjects.data !== undefined;
  useEffect(() => {
    if (known && cat !== null && !groups.some((g) => String(g.category_id) === cat)) void setCat(null);
  }, [known, cat, groups, setCat]);

  const header = <PageHeader title="My Courses" />;
  if (!known) {
    return (
      <Stack gap="md">
        {header}
        <SubjectsLoading subjects={subjects} />
      </Stack>
    );
  }

  if (!independent && groups.length === 0) {
    return (
      <Stack gap="md">
        {header}
        <NoSubjects />
      </Stack>
    );
  }

  const selected = cat !== null && sections.some((s) => s.id === cat) ? cat : 'all';
  const scrollToExplore = () => setTimeout(() => explore.current?.scrollIntoView({ behavior: 'smooth', block: 'start' }), 100);

  return (
    <Stack gap="lg" className="subject-list">
      {header}
      {independent && sections.length === 0 ? (
        <Alert title="You don't have any courses yet." className="no-courses-banner">
          <Group gap="sm" mt="xs">
            <Button size="xs" onClick={scrollToExplore}>
              Explore courses
            </Button>
            <Button size="xs" variant="light" onClick={() => showToast('info', 'Coming Soon')}>
              explore cohorts
            </Button>
          </Group>
        </Alert>
      ) : null}
      {sections.length >= 2 ? (
        <TabSet
          value={selected}
          onChange={(v) => void setCat(v === 'all' ? null : v)}
          tabs={[
            { value: 'all', label: 'All Courses', content: sectionList(sections) },
            ...sections.map((s) => ({ value: s.id, label: s.name, content: sectionList([s]) })),
          ]}
        />
      ) : (
        sectionList(sections)
      )}
      {independent ? (
        <section ref={explore} className="explore-section" aria-label="Explore Courses">
          <Title order={2} fz="lg" mb="sm">
            Explore Courses
          </Title>
          {others.length ? (
            <SimpleGrid cols={grid}>
              {others.map(({ tile, category }) => (
                <SubjectTile key={tile.sub_category_id} tile={tile} href={coursePageHref(tile, category)} explore />
              ))}
            </SimpleGrid>
          ) : (
            <Text c="dimmed" size="sm">
              No more courses to explore right now.
            </Text>
          )}
        </section>
      ) : null}
    </Stack>
  );
}
