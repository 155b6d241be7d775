import { useCallback, useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useQuery } from '@tanstack/react-query';
import { Avatar, Button, Group, Pagination, Paper, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, ProgressBar, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { IconBooks, IconCloudDownload, IconRefresh, IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { useOnline } from '@/lib/cache/useOnline';
import { httpUrl } from '@/lib/httpUrl';
import { savedSubjects, type SubjectInput } from '@/lib/precache/savedSubjects';
import { useStaffUser } from '../organisation/common';
import { byClass, fetchStaffSubjects, savedLine, savedTexts, subjectsPageSize } from './myCourses';

type Status = { saved: boolean; age: number | null; courses: number };

/** The saved-copy state of the given subjects, kept current with the store's change event. */
function useSavedStatuses(userId: number, ids: number[]) {
  const [statuses, setStatuses] = useState<Record<string, Status>>({});
  const key = ids.join(',');
  const load = useCallback(() => {
    if (!userId || !ids.length) return;
    savedSubjects.statuses(userId, ids).then(setStatuses, () => undefined);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [userId, key]);
  useEffect(() => {
    load();
    return savedSubjects.subscribe(load);
  }, [load]);
  return statuses;
}

interface Work {
  label: string;
  done: number;
  total: number;
}

/** "/panel/my_courses": the staff member's subjects by class, each openable and savable for use offline. */
export function MyCoursesPage() {
  usePageTitle('My Courses');
  const user = useStaffUser();
  const userId = Number(user.user_id);
  const online = useOnline();
  const { showToast } = useToast();
  const [page, setPage] = useState(1);
  const list = useQuery({ queryKey: ['staff', 'my-courses', 'subjects', page], queryFn: () => fetchStaffSubjects(page), keepPreviousData: true, retry: false });
  const subjects = list.data?.rows ?? [];
  const statuses = useSavedStatuses(userId, subjects.map((s) => s.sub_cat_id));
  const [work, setWork] = useState<Work | null>(null);

  const save = async (items: SubjectInput[], label: string, refreshing = false) => {
    if (!online) return showToast('error', refreshing ? savedTexts.refreshOffline : savedTexts.saveOffline);
    setWork({ label, done: 0, total: items.length });
    try {
      const r = await savedSubjects.saveSubjects(userId, items, refreshing ? 'changed' : 'all', (done, total, name) => setWork({ label: `${label} — ${name}`, done, total }));
      if (r.failed) showToast('error', `${r.failed} subject${r.failed === 1 ? '' : 's'} could not be saved. Check the connection and try again.`);
      else if (r.partial.length) showToast('warning', `Saved, but ${r.partial.reduce((n, p) => n + p.missingCourses.length, 0)} course outline(s) could not be fetched.`);
      else showToast('success', refreshing ? 'Saved copy updated' : `Saved ${r.saved} subject${r.saved === 1 ? '' : 's'} on this device`);
    } catch {
      showToast('error', 'Could not save on this device');
    } finally {
      setWork(null);
    }
  };
  const remove = async (s: SubjectInput) => {
    try {
      await savedSubjects.removeSavedSubject(userId, s.sub_cat_id);
      showToast('success', 'Saved copy removed');
    } catch {
      showToast('error', 'Could not remove the saved copy');
    }
  };

  let body;
  if (list.isError && !list.data) body = <ErrorState message={errorText(list.error)} onRetry={() => void list.refetch()} retryLabel="Retry" />;
  else if (list.isLoading) body = <LoadingState label="Loading subjects…" />;
  else if (!subjects.length) body = <EmptyState icon={<IconBooks size={iconSize.state} stroke={1.5} />} title="No subjects yet" message="Subjects you teach show here once they are assigned to you." />;
  else
    body = byClass(subjects).map((g) => {
      const saved = g.subjects.filter((s) => statuses[s.sub_cat_id]?.saved);
      const stale = saved.some((s) => savedSubjects.isStale(statuses[s.sub_cat_id]?.age));
      const missing = g.subjects.filter((s) => !statuses[s.sub_cat_id]?.saved);
      return (
        <SectionCard
          key={g.classId}
          title={g.className}
          actions={
            saved.length && missing.length ? (
              <Button size="xs" variant="light" disabled={Boolean(work)} onClick={() => void save(missing, 'Saving missing subjects')}>Save missing</Button>
            ) : null
          }
        >
          <Stack gap="xs">
            <Text size="sm" c="dimmed">{savedLine(saved.length, g.subjects.length, g.className, stale)}</Text>
            {g.subjects.map((s) => {
              const st = statuses[s.sub_cat_id];
              const href = `/panel/my_courses/lesson?sub_category_id=${encodeURIComponent(String(s.sub_cat_id))}`;
              return (
                <Paper key={s.sub_cat_id} withBorder p="xs" radius="md">
                  <Group justify="space-between" wrap="nowrap">
                    <Group gap="sm" wrap="nowrap">
                      <Avatar src={httpUrl(s.thumbnail)} radius="sm" alt="" />
                      <Stack gap={0}>
                        <Text component={Link} href={href} fw={500} size="sm">{s.name}</Text>
                        {st?.saved ? (
                          <Group gap={4}>
                            <StatusBadge tone={savedSubjects.isStale(st.age) ? 'warning' : 'success'}>Saved</StatusBadge>
                            <Text size="xs" c="dimmed">{st.courses} course{st.courses === 1 ? '' : 's'}{savedSubjects.isStale(st.age) ? ' · over a day old' : ''}</Text>
                          </Group>
                        ) : null}
                      </Stack>
                    </Group>
                    <Group gap={6} wrap="nowrap">
                      {st?.saved ? (
                        <>
                          <Button size="compact-sm" variant="light" leftSection={<IconRefresh size={iconSize.inline} />} disabled={Boolean(work)} onClick={() => void save([s], `Updating ${s.name}`, true)}>Update saved</Button>
                          <Button size="compact-sm" variant="subtle" color="red" leftSection={<IconTrash size={iconSize.inline} />} disabled={Boolean(work)} onClick={() => void remove(s)} aria-label={`${savedTexts.removeLabel} of ${s.name}`} title={savedTexts.removeLabel}>Remove</Button>
                        </>
                      ) : (
                        <Button size="compact-sm" variant="light" leftSection={<IconCloudDownload size={iconSize.inline} />} disabled={Boolean(work)} onClick={() => void save([s], `Saving ${s.name}`)} aria-label={`Save ${s.name}`}>Save</Button>
                      )}
                    </Group>
                  </Group>
                </Paper>
              );
            })}
          </Stack>
        </SectionCard>
      );
    });

  const pages = Math.max(1, Math.ceil((list.data?.total ?? 0) / subjectsPageSize));
  return (
    <Stack gap="md">
      <PageHeader title="My Courses" description="Your subjects by class. Save a subject to open it on this device without a connection." />
      {work ? <ProgressBar value={work.total ? (work.done / work.total) * 100 : 0} label={work.label} active /> : null}
      {body}
      {pages > 1 ? <Pagination value={page} onChange={setPage} total={pages} aria-label="Pages of subjects" /> : null}
    </Stack>
  );
}
