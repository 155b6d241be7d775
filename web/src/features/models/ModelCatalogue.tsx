import { useEffect, useMemo, useRef, useState } from 'react';
import Link from '@/components/AppLink';
import { useQuery } from '@tanstack/react-query';
import { Anchor, Badge, CloseButton, Group, Pagination, SimpleGrid, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, SectionCard, SelectField, TextField } from '@/ui';
import { errorText } from '@/lib/api/errorText';
import { IconCube3dSphere, IconSearch, iconSize } from '@/ui/icons';
import { useAppSelector } from '@/store/hooks';
import { fetchModelPage, modelPageSizes, type CatalogueSource, type ModelRecord } from '@/features/models/catalogue';
import { showingText } from '@/features/staff/kit/serverList';
import { fetchSchools, type ScopeOption } from '@/features/staff/kit/scopes';
import type { ListPage } from '@/features/staff/kit/serverList';

const searchDelayMs = 500;

export interface ModelCatalogueProps {
  source: CatalogueSource;
  /** The course choices at an institute. */
  courses: (school: string) => Promise<ScopeOption[]>;
}

/** The paged grid of 3D models with its search, course and institute filters. */
export function ModelCatalogue({ source, courses }: ModelCatalogueProps) {
  const user = useAppSelector((s) => s.userData) as { role_id?: number | string; school_id?: number | string } | undefined;
  const role = Number(user?.role_id ?? 0);
  const pickInstitute = role === 1 || role > 5;
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  const [school, setSchool] = useState<string | null>(null);
  const [course, setCourse] = useState<string | null>(null);
  const [page, setPage] = useState(1);
  const [size, setSize] = useState<number>(modelPageSizes[0]);

  useEffect(() => {
    const t = setTimeout(() => {
      const next = typed.trim();
      setSearch((was) => {
        if (was !== next) setPage(1);
        return next;
      });
    }, searchDelayMs);
    return () => clearTimeout(t);
  }, [typed]);

  const courseSchool = school ?? (user?.school_id !== undefined && user?.school_id !== null ? String(user.school_id) : null);
  const schools = useQuery({ queryKey: ['models', 'schools'], queryFn: fetchSchools, enabled: pickInstitute, staleTime: 300_000 });
  const courseList = useQuery({
    queryKey: ['models', source, 'courses', courseSchool],
    queryFn: () => courses(courseSchool as string),
    enabled: courseSchool !== null,
    staleTime: 300_000,
  });

  const query = { page, limit: size, school, course, ...(search ? { search } : {}) };
  const list = useQuery({
    queryKey: ['models', source, 'page', query],
    queryFn: () => fetchModelPage(source, query),
    retry: false,
    refetchOnWindowFocus: false,
  });
  // while the next page loads the grid that was showing stays; a failed load says so instead
  const shown = useRef<ListPage<ModelRecord> | null>(null);
  if (list.data) shown.current = list.data;
  const data = list.isError ? null : (list.data ?? shown.current);

  const schoolName = schools.data?.find((o) => o.value === school)?.label ?? school;
  const courseName = courseList.data?.find((o) => o.value === course)?.label ?? course;
  const chips = useMemo(
    () =>
      [
        search ? { key: 'search', label: `Search: ${search}`, clear: () => { setTyped(''); setSearch(''); } } : null,
        course ? { key: 'course', label: `Course: ${courseName}`, clear: () => setCourse(null) } : null,
        school ? { key: 'school', label: `Institute: ${schoolName}`, clear: () => { setSchool(null); setCourse(null); } } : null,
      ].filter((c): c is { key: string; label: string; clear: () => void } => c !== null),
    [search, course, school, courseName, schoolName],
  );
  const clearAll = () => {
    setTyped('');
    setSearch('');
    setCourse(null);
    setSchool(null);
    setPage(1);
  };

  const filtered = chips.length > 0;
  let grid;
  if (list.isError) grid = <ErrorState message={errorText(list.error)} onRetry={() => void list.refetch()} retrying={list.isFetching} />;
  else if (!data && list.isLoading) grid = <LoadingState />;
  else if (!data || data.rows.length === 0)
    grid = (
      <EmptyState
        icon={<IconCube3dSphere size={iconSize.state} stroke={1.5} />}
        title={filtered ? 'No models match these filters' : 'No 3D models available yet'}
      />
    );
  else
    grid = (
      <SimpleGrid cols={{ base: 1, sm: 2, md: 3, lg: 4 }}>
        {data.rows.map((m) => (
          <Anchor key={String(m.am_id)} component={Link} href={`/3d_models/view?id=${encodeURIComponent(String(m.am_id))}`} underline="never" className="model-card">
            <SectionCard>
              <Stack gap={4} align="flex-start">
                <IconCube3dSphere size={iconSize.header} stroke={1.5} aria-hidden />
                <Text fw={600}>{m.name || 'Untitled model'}</Text>
                {m.model_type ? <Badge variant="light" tt="none">{m.model_type}</Badge> : null}
              </Stack>
            </SectionCard>
          </Anchor>
        ))}
      </SimpleGrid>
    );

  const total = data?.total ?? 0;
  return (
    <Stack gap="md">
      <Group gap="sm" align="flex-end" wrap="wrap">
        <TextField
          label="Search"
          placeholder="Search models"
          leftSection={<IconSearch size={iconSize.inline} />}
          value={typed}
          onChange={(e) => setTyped(e.currentTarget.value)}
          w={260}
        />
        <SelectField
          label="Course"
          placeholder="All courses"
          data={courseList.data ?? []}
          value={course}
          onChange={(v) => { setCourse(v); setPage(1); }}
          clearable
          searchable
          w={220}
        />
        {pickInstitute ? (
          <SelectField
            label="Institute"
            placeholder="All institutes"
            data={schools.data ?? []}
            value={school}
            onChange={(v) => { setSchool(v); setCourse(null); setPage(1); }}
            clearable
            searchable
            w={220}
          />
        ) : null}
      </Group>
      {filtered ? (
        <Group gap="xs" aria-label="Active filters">
          {chips.map((c) => (
            <Badge key={c.key} variant="light" tt="none" rightSection={<CloseButton size="xs" aria-label={`Remove ${c.label}`} onClick={() => { c.clear(); setPage(1); }} />}>
              {c.label}
            </Badge>
          ))}
          <Anchor component="button" type="button" size="sm" onClick={clearAll}>{`Clear (${chips.length})`}</Anchor>
        </Group>
      ) : null}
      {grid}
      <Group justify="space-between" wrap="wrap">
        <Text size="sm" c="dimmed">{showingText(page, size, total, 'models')}</Text>
        <Group gap="sm">
          <SelectField
            aria-label="Models per page"
            data={modelPageSizes.map((n) => ({ value: String(n), label: String(n) }))}
            value={String(size)}
            onChange={(v) => { if (v) { setSize(Number(v)); setPage(1); } }}
            allowDeselect={false}
            w={90}
          />
          <Pagination total={Math.max(1, Math.ceil(total / size))} value={page} onChange={setPage} size="sm" />
        </Group>
      </Group>
    </Stack>
  );
}
