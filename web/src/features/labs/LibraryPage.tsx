// The lab library: the built-in labs, the server's downloadable labs (searched, filtered, paged
// on scrolling) and the labs downloaded to this device.
import { useEffect, useMemo, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Alert, Button, Group, SimpleGrid, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, PageHeader, SectionCard, SelectField, SkeletonCard, TextField, usePageTitle } from '@/ui';
import { IconFlask, IconSearch, IconWifiOff, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { LabCard } from '@/features/labs/LabCard';
import { ScrollSentinel } from '@/features/labs/ScrollSentinel';
import { useOnline } from '@/lib/cache/useOnline';
import { labsSnapshot } from '@/lib/precache/labsSnapshot';
import { useAppSelector } from '@/store/hooks';
import {
  duzivevLabStore, duzivevViewerRoute, labAccessKey, labFromCopy, linkTarget, matchesSearch, openAway, openErrorText, openFromIndex,
  openLabLink, recordLabOpened, sortedCatalogue, useDuzivevLabs, type LabRecord,
} from '@/features/labs';
import { useCourses, useDownloadableLabs, useInstitutes } from '@/features/labs/queries';

export const searchDelayMs = 400;
const grid = { base: 1, sm: 2, md: 3, xl: 4 };

function useDebounced(value: string, ms: number) {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const t = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(t);
  }, [value, ms]);
  return settled;
}

export default function LibraryPage({ staff }: { staff: boolean }) {
  usePageTitle('Virtual Labs');
  const router = useRouter();
  const { showToast } = useToast();
  const online = useOnline();
  const state = useDuzivevLabs();
  const user = useAppSelector((s) => s.userData) as Record<string, unknown> | null;
  const roleId = Number(user?.role_id ?? 0);
  const userId = (user?.user_id ?? null) as number | null;
  const picksInstitute = staff && (roleId === 1 || roleId > 5);

  const [typed, setTyped] = useState('');
  const search = useDebounced(typed.trim(), searchDelayMs);
  const [schoolId, setSchoolId] = useState<string | null>(null);
  const [courseId, setCourseId] = useState<string | null>(null);
  const ownSchool = user?.school_id !== undefined && user?.school_id !== null ? String(user.school_id) : null;
  const institutes = useInstitutes(online && picksInstitute);
  const courses = useCourses(online, staff, staff ? schoolId ?? ownSchool : null);
  const filters = online ? { search, schoolId, courseId } : { search, schoolId: null, courseId: null };
  const downloadable = useDownloadableLabs(filters);

  useEffect(() => {
    if (online) void duzivevLabStore.refresh();
    // once, when the page opens
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const builtIn = useMemo(() => sortedCatalogue().filter((l) => matchesSearch(l.name, search)), [search]);
  const pages = useMemo(() => (downloadable.data?.pages ?? []).flatMap((p) => p.labs), [downloadable.data]);
  const copies = useMemo(() => Object.values(state.labs).sort((a, b) => a.lab_id - b.lab_id), [state.labs]);
  const copyIds = copies.map((c) => c.lab_id);
  const rows = useQuery({
    queryKey: ['labs', 'rows', copyIds.join(',')],
    queryFn: () => labsSnapshot.labRows(copyIds),
    enabled: copyIds.length > 0,
    staleTime: 5 * 60_000,
  });
  const described = useMemo(() => {
    const byId = new Map<number, LabRecord>();
    for (const r of [...(rows.data ?? []), ...pages]) if (r && r.id !== undefined) byId.set(Number(r.id), r as LabRecord);
    return copies.map((c) => byId.get(c.lab_id) ?? labFromCopy(c)).filter((l) => matchesSearch(l.name, search));
  }, [copies, rows.data, pages, search]);
  const totalMb = copies.reduce((n, c) => n + (Number(c.total_size) || 0), 0) / 1_000_000;

  const fail = (e: unknown, fallback: string) => showToast('error', e instanceof Error && e.message ? e.message : typeof e === 'string' && e ? e : fallback);
  const navigate = (path: string) => router.push(path);

  const openBuiltIn = (lab: LabRecord) => {
    recordLabOpened({ lab_id: lab.id, source: 'featured' });
    openFromIndex(lab, { accessKey: () => labAccessKey.get(), navigate, openAway: (a) => openAway(a) }).catch((e) => showToast('error', openErrorText(e)));
  };
  const openServerLab = async (lab: LabRecord) => {
    recordLabOpened({ lab_id: lab.id, source: 'featured' });
    try {
      const copy = await duzivevLabStore.ensureDuzivev(lab);
      if (copy) await router.push(duzivevViewerRoute(lab.id));
      else await openLabLink(linkTarget(lab, { userId, accessKey: await labAccessKey.get() }), { navigate });
    } catch (e) {
      fail(e, 'This lab could not be opened');
    }
  };
  const openCopy = (lab: LabRecord) => {
    recordLabOpened({ lab_id: lab.id, source: 'featured' });
    void router.push(duzivevViewerRoute(lab.id));
  };
  const download = (lab: LabRecord) => duzivevLabStore.download(lab.id).catch((e) => fail(e, 'This lab could not be downloaded'));
  const remove = (lab: LabRecord) => void duzivevLabStore.remove(lab.id);

  const card = (lab: LabRecord, open: (l: LabRecord) => void) => (
    <LabCard key={lab.id} lab={lab} state={state} online={online} onOpen={() => open(lab)} onDownload={() => void download(lab)} onRemove={() => remove(lab)} />
  );
  const filtered = Boolean(search || schoolId || courseId);
  const clearFilters = () => {
    setTyped('');
    setSchoolId(null);
    setCourseId(null);
  };

  return (
    <Stack gap="lg" className="labs-library">
      <PageHeader title="Virtual Labs" description="Hands-on labs for your courses. Download a lab once to use it without internet." />
      {online ? null : (
        <Alert icon={<IconWifiOff size={iconSize.inline} />} color="yellow" className="labs-duzivev-note">
          Duzivev — showing labs on this device
        </Alert>
      )}
      <Group gap="sm" align="flex-end">
        <TextField
          label="Search"
          placeholder="Search labs…"
          leftSection={<IconSearch size={iconSize.inline} />}
          value={typed}
          onChange={(e) => setTyped(e.currentTarget.value)}
          w={280}
        />
        {online && picksInstitute ? (
          <SelectField
            label="Institute"
            placeholder="All institutes"
            data={institutes.data ?? []}
            value={schoolId}
            allowDeselect
            clearable
            searchable
            onChange={(v) => {
              setSchoolId(v);
              setCourseId(null);
            }}
            w={240}
          />
        ) : null}
        {online ? (
          <SelectField label="Course" placeholder="All courses" data={courses.data ?? []} value={courseId} allowDeselect clearable searchable onChange={setCourseId} w={240} />
        ) : null}
      </Group>

      <SectionCard title="Built in" className="labs-built-in" aria-label="Built in">
        {builtIn.length ? <SimpleGrid cols={grid}>{builtIn.map((l) => card(l, openBuiltIn))}</SimpleGrid> : <Text c="dimmed">No labs match your search.</Text>}
      </SectionCard>

      {/* offline the page shows what this device has; the server's list only when a copy of it is kept */}
      {!online && !pages.length ? null : (
        <SectionCard title="Downloadable labs" className="labs-downloadable" aria-label="Downloadable labs">
          {downloadable.isError && !pages.length ? (
            <ErrorState message="The downloadable labs could not be loaded. Please try again." onRetry={() => void downloadable.refetch()} retrying={downloadable.isFetching} />
          ) : downloadable.isLoading ? (
            <SimpleGrid cols={grid} aria-busy="true">
              {Array.from({ length: 4 }, (_, i) => (
                <SkeletonCard key={i} />
              ))}
            </SimpleGrid>
          ) : pages.length ? (
            <>
              <SimpleGrid cols={grid}>{pages.map((l) => card(l, openServerLab))}</SimpleGrid>
              {downloadable.hasNextPage ? <ScrollSentinel onVisible={() => !downloadable.isFetchingNextPage && void downloadable.fetchNextPage()} /> : null}
            </>
          ) : (
            <EmptyState
              icon={<IconFlask size={iconSize.state} stroke={1.5} />}
              title="No downloadable labs"
              action={
                filtered ? (
                  <Button variant="light" onClick={clearFilters}>
                    Clear filters
                  </Button>
                ) : undefined
              }
            />
          )}
        </SectionCard>
      )}

      {copies.length ? (
        <SectionCard title="Duzivev labs" className="labs-duzivev" aria-label="Duzivev labs">
          <Text size="sm" c="dimmed" mb="sm" mt={-8}>
            {`${copies.length} ${copies.length === 1 ? 'lab' : 'labs'} on this device · ${totalMb.toFixed(1)} MB`}
          </Text>
          <SimpleGrid cols={grid}>{described.map((l) => card(l, openCopy))}</SimpleGrid>
        </SectionCard>
      ) : null}
    </Stack>
  );
}
