// One subject in My Labs: per course the labs its units attach, or, when none do, the labs of
// the subject's category (else the featured ones; offline the built-in ones); in a list or
// beside the canvas.
import { useEffect, useMemo } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Box, Button, Grid, Group, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { EmptyState, ErrorState, SectionCard, SkeletonCard, StatusBadge } from '@/ui';
import { IconArrowLeft, IconFlask, IconLayoutDashboard, IconListCheck, IconWifiOff, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { LabCard } from '@/features/labs/LabCard';
import { ScrollSentinel } from '@/features/labs/ScrollSentinel';
import { useSubjectCourses, useCourseTrees } from '@/features/courses/queries';
import type { CourseRef, SubjectTile } from '@/features/courses/records';
import { labsSnapshot } from '@/lib/precache/labsSnapshot';
import {
  builtInLabIds, duzivevLabStore, duzivevViewerRoute, labAccessKey, linkTarget, openLabLink, recordLabOpened, sortedCatalogue,
  useDuzivevLabs, type LabRecord,
} from '@/features/labs';
import { useCategoryLabs, useFeaturedLabs } from '@/features/labs/queries';
import { labRecordFor, labUnitsOf, needsInternetText, type LabHit, type LabsView, type LabUnit } from './myLabs';
import { LabCanvas, type CanvasLab } from './LabCanvas';

const rowsFreshMs = 30 * 60_000;
const featured = 'featured';

export interface Selection {
  node: string | null;
  lab: string | null;
}

interface Props {
  tile: SubjectTile;
  online: boolean;
  userId: number | string | null;
  view: LabsView;
  onView(view: LabsView): void;
  selection: Selection;
  onSelect(next: Selection): void;
  onBack(): void;
}

interface Opening {
  lab: LabRecord;
  exampleId: string | null;
  /** The attaching node; absent for labs not from the course tree. */
  nodeId?: string | number;
  source?: 'featured' | 'course';
}

const plural = (n: number) => `${n} ${n === 1 ? 'lab' : 'labs'}`;

export function SubjectLabs({ tile, online, userId, view, onView, selection, onSelect, onBack }: Props) {
  const router = useRouter();
  const { showToast } = useToast();
  const state = useDuzivevLabs();
  const courses = useSubjectCourses(tile.sub_category_id);
  const list = useMemo<CourseRef[]>(() => courses.data?.courses ?? [], [courses.data]);
  const trees = useCourseTrees(list);

  const unitsByCourse = trees.map((t) => (t.data ? labUnitsOf(t.data.tree) : []));
  const unitsKey = JSON.stringify(unitsByCourse);
  const units = useMemo(() => unitsByCourse, [unitsKey]); // eslint-disable-line react-hooks/exhaustive-deps
  const ids = useMemo(() => [...new Set(units.flat().flatMap((u) => u.hits.map((h) => h.labId)))].filter((id) => !builtInLabIds.has(id)).sort((a, b) => a - b), [units]);
  const rows = useQuery({
    queryKey: ['labs', 'rows', ids.join(',')],
    queryFn: () => labsSnapshot.labRows(ids),
    enabled: ids.length > 0,
    staleTime: rowsFreshMs,
  });
  const rowMap = useMemo(() => new Map<number, LabRecord>((rows.data ?? []).filter((r) => r && r.id !== undefined).map((r) => [Number(r.id), r as LabRecord])), [rows.data]);
  const rowsPending = ids.length > 0 && rows.isLoading;

  const coursesFailed = courses.data === undefined && courses.isError;
  const treesSettled = courses.data !== undefined && trees.every((t) => !t.isInitialLoading);
  const hasCourseLabs = units.some((u) => u.length > 0);
  const noCourseLabs = treesSettled && !hasCourseLabs;

  // the fallback lists: the category's labs, else the featured ones; offline the built-in ones
  const student = useCategoryLabs(tile.category_id, noCourseLabs && online);
  const studentLabs = useMemo(() => (student.data?.pages ?? []).flatMap((p) => p.labs), [student.data]);
  const studentNone = student.isSuccess && !student.hasNextPage && studentLabs.length === 0;
  const featuredList = useFeaturedLabs(noCourseLabs && online && studentNone);
  const featuredLabs = useMemo(() => (featuredList.data?.pages ?? []).flatMap((p) => p.labs), [featuredList.data]);
  const fallback = !noCourseLabs
    ? null
    : !online
      ? { title: 'Labs available offline', labs: sortedCatalogue(), source: 'featured' as const, query: null }
      : studentLabs.length || !studentNone
        ? { title: 'Labs from your course', labs: studentLabs, source: 'course' as const, query: student }
        : { title: 'Featured labs', labs: featuredLabs, source: 'featured' as const, query: featuredList };
  const fallbackSettled = fallback !== null && (fallback.query === null || fallback.query.isSuccess);

  // the selection of the canvas, once what it names is known
  const selected = useMemo<CanvasLab | null | undefined>(() => {
    const { node, lab } = selection;
    if (node === null || lab === null) return null;
    if (coursesFailed) return null;
    if (node === featured) {
      if (!fallbackSettled) return treesSettled && !fallback ? null : undefined;
      const hit = fallback?.labs.find((l) => String(l.id) === lab);
      return hit ? { lab: hit, exampleId: null } : null;
    }
    if (!treesSettled) return undefined;
    const hit = units.flat().flatMap((u) => u.hits).find((h) => String(h.nodeId) === node && String(h.labId) === lab);
    if (!hit) return null;
    const record = labRecordFor(hit.labId, rowMap, state);
    if (record) return { lab: record, exampleId: hit.exampleId };
    return rowsPending ? undefined : null;
  }, [selection, fallbackSettled, fallback, treesSettled, coursesFailed, units, rowMap, state, rowsPending]);

  const stale = selected === null && (selection.node !== null || selection.lab !== null);
  useEffect(() => {
    // a selection that names nothing shown any more is cleared
    if (stale) onSelect({ node: null, lab: null });
  }, [stale, onSelect]);

  const navigate = (path: string) => router.push(path);
  const open = async (o: Opening) => {
    if (view === 'split') {
      onSelect({ node: o.nodeId !== undefined ? String(o.nodeId) : featured, lab: String(o.lab.id) });
      // the frame shows the download's progress; its failure is told there
      duzivevLabStore.ensureDuzivev(o.lab).catch(() => undefined);
      return;
    }
    recordLabOpened({ lab_id: o.lab.id, ...(o.nodeId !== undefined ? { node_id: o.nodeId } : { source: o.source }), sub_category_id: tile.sub_category_id });
    try {
      const copy = await duzivevLabStore.ensureDuzivev(o.lab);
      if (copy) await router.push(duzivevViewerRoute(o.lab.id, o.exampleId));
      else await openLabLink(linkTarget(o.lab, { userId, accessKey: await labAccessKey.get(), exampleId: o.exampleId }), { navigate });
    } catch (e) {
      showToast('error', e instanceof Error && e.message ? e.message : typeof e === 'string' && e ? e : 'This lab could not be opened');
    }
  };
  const download = (lab: LabRecord) =>
    duzivevLabStore.download(lab.id).catch((e) => showToast('error', e instanceof Error && e.message ? e.message : 'This lab could not be downloaded'));

  const isSelected = (nodeId: string, labId: number) => view === 'split' && selection.node === nodeId && selection.lab === String(labId);
  const card = (o: Opening, key: string, title?: string) => (
    <Box
      key={key}
      className="lab-pick"
      data-selected={isSelected(o.nodeId !== undefined ? String(o.nodeId) : featured, o.lab.id) ? 'true' : undefined}
      style={{ borderRadius: 'var(--mantine-radius-md)', outline: isSelected(o.nodeId !== undefined ? String(o.nodeId) : featured, o.lab.id) ? '2px solid var(--mantine-primary-color-filled)' : undefined }}
    >
      <LabCard lab={o.lab} title={title} state={state} online={online} onOpen={() => void open(o)} onDownload={() => void download(o.lab)} onRemove={() => void duzivevLabStore.remove(o.lab.id)} />
    </Box>
  );
  const grid = view === 'split' ? { base: 1, xl: 2 } : { base: 1, sm: 2, md: 3, xl: 4 };

  const unitBlock = (u: LabUnit) => {
    let missing = 0;
    let waiting = 0;
    const cards = u.hits.map((h: LabHit, i) => {
      const record = labRecordFor(h.labId, rowMap, state);
      if (!record) {
        if (rowsPending) waiting++;
        else missing++;
        return null;
      }
      return card({ lab: record, exampleId: h.exampleId, nodeId: h.nodeId }, `${h.nodeId}:${h.labId}:${i}`, h.nodeTitle || undefined);
    });
    return (
      <section key={u.id} className="lab-unit" data-unit={u.id} aria-label={u.title}>
        <Group gap="xs" mb="xs">
          <Title order={4} fz="md" className="lab-unit-title">
            {u.title}
          </Title>
          <StatusBadge tone="neutral">
            <span className="lab-unit-count">{plural(u.hits.length)}</span>
          </StatusBadge>
        </Group>
        <SimpleGrid cols={grid}>
          {cards}
          {Array.from({ length: waiting }, (_, i) => (
            <SkeletonCard key={`w${i}`} />
          ))}
        </SimpleGrid>
        {missing ? (
          <Group gap={6} mt="xs" c="dimmed" className="lab-unit-missing">
            <IconWifiOff size={iconSize.inline} />
            <Text size="sm">{needsInternetText(missing)}</Text>
          </Group>
        ) : null}
      </section>
    );
  };

  const courseBlock = (c: CourseRef, i: number) => {
    const t = trees[i];
    const key = String(c.course_id);
    if (t.isInitialLoading) {
      return (
        <SectionCard key={key} title={c.title} className="lab-course" data-course={key} aria-busy="true">
          <SkeletonCard />
        </SectionCard>
      );
    }
    if (!t.data) {
      return (
        <SectionCard key={key} title={c.title} className="lab-course" data-course={key}>
          {online ? (
            <Text c="red" className="lab-course-failed">
              Unable to load this course. Please reload the page.
            </Text>
          ) : (
            <EmptyState
              icon={<IconWifiOff size={iconSize.state} stroke={1.5} />}
              title="This course isn't available offline yet"
              message="Open it once while connected and its labs will be available without internet."
            />
          )}
        </SectionCard>
      );
    }
    if (!units[i].length) return null;
    return (
      <SectionCard key={key} title={c.title} className="lab-course" data-course={key}>
        <Stack gap="lg">{units[i].map(unitBlock)}</Stack>
      </SectionCard>
    );
  };

  const fallbackBlock = () => {
    if (!fallback) return null;
    const q = fallback.query;
    const loading = q !== null && q.isInitialLoading;
    return (
      <SectionCard title={fallback.title} className="lab-fallback" aria-label={fallback.title}>
        {loading ? (
          <SimpleGrid cols={grid} aria-busy="true">
            {Array.from({ length: 4 }, (_, i) => (
              <SkeletonCard key={i} />
            ))}
          </SimpleGrid>
        ) : fallback.labs.length ? (
          <>
            <SimpleGrid cols={grid}>{fallback.labs.map((l) => card({ lab: l, exampleId: null, source: fallback.source }, String(l.id)))}</SimpleGrid>
            {q?.hasNextPage ? <ScrollSentinel onVisible={() => !q.isFetchingNextPage && void q.fetchNextPage()} /> : null}
          </>
        ) : (
          <EmptyState icon={<IconFlask size={iconSize.state} stroke={1.5} />} title="No virtual labs here yet" message="Nothing is attached to this selection. Try another one from the filters above." />
        )}
      </SectionCard>
    );
  };

  let body;
  if (coursesFailed) {
    body = online ? (
      <ErrorState title="This semester's courses could not be loaded" message="Please try again in a moment." onRetry={() => void courses.refetch()} retrying={courses.isFetching} />
    ) : (
      <EmptyState icon={<IconWifiOff size={iconSize.state} stroke={1.5} />} title="This semester isn't available offline yet" message="Please try again in a moment." />
    );
  } else if (courses.data === undefined) {
    body = (
      <Stack aria-busy="true">
        <SkeletonCard />
        <SkeletonCard />
      </Stack>
    );
  } else {
    body = (
      <Stack gap="lg">
        {list.map(courseBlock)}
        {fallbackBlock()}
      </Stack>
    );
  }

  return (
    <Stack gap="md" className="subject-labs" data-subject={tile.sub_category_id}>
      <Group justify="space-between" wrap="wrap" gap="sm">
        <Group gap="sm" wrap="nowrap" style={{ minWidth: 0 }}>
          <Button variant="subtle" size="xs" leftSection={<IconArrowLeft size={iconSize.inline} />} onClick={onBack}>
            All subjects
          </Button>
          <Title order={3} fz="lg" className="subject-labs-name">
            {String(tile.name ?? '')}
          </Title>
        </Group>
        <Button.Group>
          <Button size="xs" variant={view === 'list' ? 'filled' : 'default'} aria-pressed={view === 'list'} leftSection={<IconListCheck size={iconSize.inline} />} onClick={() => onView('list')}>
            List view
          </Button>
          <Button size="xs" variant={view === 'split' ? 'filled' : 'default'} aria-pressed={view === 'split'} leftSection={<IconLayoutDashboard size={iconSize.inline} />} onClick={() => onView('split')}>
            Canvas view
          </Button>
        </Button.Group>
      </Group>
      {view === 'split' ? (
        <Grid gutter="md">
          <Grid.Col span={{ base: 12, md: 4 }}>{body}</Grid.Col>
          <Grid.Col span={{ base: 12, md: 8 }}>
            <SectionCard p={0} style={{ position: 'sticky', top: 'var(--mantine-spacing-md)' }}>
              <LabCanvas selected={selected ?? null} userId={userId} />
            </SectionCard>
          </Grid.Col>
        </Grid>
      ) : (
        body
      )}
    </Stack>
  );
}
