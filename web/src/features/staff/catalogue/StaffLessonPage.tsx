import { useEffect, useMemo, useRef, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQueries, useQuery } from '@tanstack/react-query';
import { Button, Grid, Group, Stack, Title } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconAlertTriangle, IconArrowLeft, IconCopy, IconMoodEmpty, IconWifiOff, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { CourseQuiz } from '@/features/courses/lesson/CourseQuiz';
import { PdfViewer } from '@/features/courses/lesson/PdfViewer';
import { VideoPlayer } from '@/features/courses/lesson/VideoPlayer';
import { errorText } from '@/lib/api/errorText';
import { useOnline } from '@/lib/cache/useOnline';
import { chooseNode, contentKind, hasFileKey, pathTo } from '@/features/courses/lesson/lesson';
import { useFileLinks } from '@/features/courses/lessonQueries';
import type { CourseRef, TreeNode } from '@/features/courses/records';
import { NoDuzivevCopyError, savedSubjects } from '@/lib/precache/savedSubjects';
import { can } from '@/features/staff/kit/permissions';
import { CourseContent, type TreeState } from '@/features/courses/lesson/CourseContent';
import { ResourcesButton } from '@/features/courses/lesson/ResourcesButton';
import { useStaffUser } from '../organisation/common';
import { copyText, savedTexts } from './myCourses';

const first = (v: string | string[] | undefined): string | null => {
  const s = Array.isArray(v) ? v[0] : v;
  return s === undefined || s === '' ? null : s;
};

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

function CopyUrl({ url }: { url: string | null }) {
  const { showToast } = useToast();
  if (!url) return null;
  return (
    <Button size="compact-sm" variant="light" leftSection={<IconCopy size={iconSize.inline} />} onClick={async () => ((await copyText(url)) ? showToast('success', savedTexts.copied) : showToast('error', savedTexts.copyFailed))}>
      Copy URL
    </Button>
  );
}

function Pane({ node, courseId, tree, mayCopy }: { node: TreeNode; courseId: string; tree: TreeNode[]; mayCopy: boolean }) {
  const kind = contentKind(node);
  const links = useFileLinks(courseId, kind === 'file' && hasFileKey(tree));
  const title = String(node.content?.title || node.title || '');
  const fileUrl = kind === 'file' ? links.data?.[String(node.content?.id)] ?? null : null;
  const videoUrl = kind === 'video' ? String(node.content?.video_url ?? '') || null : null;
  let view;
  if (kind === 'quiz') view = <CourseQuiz key={String(node.id)} node={node} />;
  else if (kind === 'video') view = <VideoPlayer key={String(node.id)} url={videoUrl ?? ''} title={title} />;
  else if (kind === 'file') {
    if (links.isLoading && !links.data) view = <LoadingState label="Loading file…" />;
    else if (!fileUrl) view = <EmptyState icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />} title="This file is unavailable." />;
    else view = <PdfViewer key={String(node.id)} url={fileUrl} title={title} />;
  } else view = <EmptyState icon={<IconMoodEmpty size={iconSize.state} stroke={1.5} />} title="Nothing to see here" message="Looks like this lesson is empty. Try another one." />;
  return (
    <Stack gap="sm">
      <Group justify="space-between">
        <Title order={2} fz="lg">{node.title}</Title>
        {mayCopy ? <CopyUrl url={fileUrl ?? videoUrl} /> : null}
      </Group>
      {view}
    </Stack>
  );
}

function Viewer({ subjectId, urlCourseId, urlNodeId }: { subjectId: string; urlCourseId: string | null; urlNodeId: string | null }) {
  const user = useStaffUser();
  const userId = Number(user.user_id);
  const online = useOnline();
  const isSaved = useMemo(() => savedSubjects.registry(userId).some((s) => String(s.sub_cat_id) === subjectId), [userId, subjectId]);
  const courses = useQuery({
    queryKey: ['staff', 'my-courses', 'courses', subjectId, online],
    queryFn: async () => {
      const body = await savedSubjects.fetchOrOffline(savedSubjects.coursesUrl(subjectId), isSaved);
      const list = isObject(body) && Array.isArray(body.data) ? body.data : [];
      return list.filter(isObject) as unknown as CourseRef[];
    },
    retry: false,
    refetchOnWindowFocus: false,
  });
  // Opening a saved subject with a connection brings its copy up to date.
  const refreshed = useRef(false);
  useEffect(() => {
    if (!isSaved || !online || refreshed.current) return;
    refreshed.current = true;
    savedSubjects.refreshSavedSubject(userId, Number(subjectId), 'changed').catch(() => undefined);
  }, [isSaved, online, userId, subjectId]);

  const list = useMemo(() => courses.data ?? [], [courses.data]);
  const [openCourses, setOpenCourses] = useState<Set<string>>(new Set());
  const [openSections, setOpenSections] = useState<Record<string, Set<string>>>({});
  const [selection, setSelection] = useState<{ courseId: string; nodeId: string } | null>(null);
  const startCourse = list.find((c) => String(c.course_id) === urlCourseId) ?? list[0] ?? null;
  const wanted = useMemo(() => {
    const ids = new Set(openCourses);
    if (startCourse) ids.add(String(startCourse.course_id));
    return list.filter((c) => ids.has(String(c.course_id)));
  }, [list, openCourses, startCourse]);
  const treeResults = useQueries({
    queries: wanted.map((c) => ({
      queryKey: ['staff', 'my-courses', 'tree', String(c.course_id), c.revision, online],
      queryFn: () => savedSubjects.savedTree(c, isSaved),
      staleTime: Infinity,
      retry: false,
    })),
  });
  const trees: Record<string, TreeState> = {};
  wanted.forEach((c, i) => {
    const r = treeResults[i];
    trees[String(c.course_id)] = { nodes: r?.data ? ((r.data.tree ?? []) as TreeNode[]) : null, loading: Boolean(r?.isLoading) };
  });
  const startTree = startCourse ? trees[String(startCourse.course_id)]?.nodes : null;
  useEffect(() => {
    if (selection || !startCourse || !startTree) return;
    const courseId = String(startCourse.course_id);
    const node = chooseNode(startTree, courseId, urlNodeId, null);
    setOpenCourses((s) => new Set([...s, courseId]));
    if (node) {
      setOpenSections((o) => ({ ...o, [courseId]: new Set(pathTo(startTree, node.id).filter((n) => n.kind !== 'CONTENT').map((n) => String(n.id))) }));
      setSelection({ courseId, nodeId: String(node.id) });
    }
  }, [selection, startCourse, startTree, urlNodeId]);

  if (courses.error instanceof NoDuzivevCopyError) {
    return (
      <SectionCard maw={640} mx="auto">
        <EmptyState icon={<IconWifiOff size={iconSize.state} stroke={1.5} />} title={savedTexts.notSaved} message={savedTexts.notSavedHint} />
      </SectionCard>
    );
  }
  if (courses.isError) return <ErrorState message={errorText(courses.error)} onRetry={() => void courses.refetch()} retryLabel="Retry" />;
  if (courses.isLoading) return <LoadingState label="Loading course…" />;
  if (!list.length) return <EmptyState icon={<IconMoodEmpty size={iconSize.state} stroke={1.5} />} title="No courses in this subject yet" />;

  const selectedTree = selection ? trees[selection.courseId]?.nodes ?? null : null;
  const node = selection && selectedTree ? pathTo(selectedTree, selection.nodeId).pop() ?? null : null;
  let pane;
  if (startCourse && trees[String(startCourse.course_id)] && !trees[String(startCourse.course_id)].loading && !startTree) {
    pane = <EmptyState icon={<IconWifiOff size={iconSize.state} stroke={1.5} />} title="This course outline is not on this device" message="Connect to the internet to open it." />;
  } else if (node && selection && selectedTree) {
    pane = <Pane node={node} courseId={selection.courseId} tree={selectedTree} mayCopy={can(user, 'courses', 'copy_links')} />;
  } else pane = <LoadingState label="Loading lesson…" />;

  return (
    <Grid>
      <Grid.Col span={{ base: 12, lg: 8 }}>{pane}</Grid.Col>
      <Grid.Col span={{ base: 12, lg: 4 }}>
        <Stack gap="md">
          {selection && selectedTree ? <ResourcesButton key={selection.nodeId} courseId={selection.courseId} tree={selectedTree} nodeId={selection.nodeId} /> : null}
          <CourseContent
            courses={list}
            trees={trees}
            openCourses={openCourses}
            openSections={openSections}
            activeCourseId={selection?.courseId ?? null}
            activeNodeId={selection?.nodeId ?? null}
            onToggleCourse={(id) =>
              setOpenCourses((s) => {
                const next = new Set(s);
                if (next.has(id)) next.delete(id);
                else next.add(id);
                return next;
              })
            }
            onToggleSection={(courseId, path) =>
              setOpenSections((o) => {
                const target = String(path[path.length - 1].id);
                const keep = path.slice(0, -1).map((n) => String(n.id));
                return { ...o, [courseId]: new Set(o[courseId]?.has(target) ? keep : [...keep, target]) };
              })
            }
            onSelect={(courseId, n) => setSelection({ courseId, nodeId: String(n.id) })}
          />
        </Stack>
      </Grid.Col>
    </Grid>
  );
}

/** "/panel/my_courses/lesson": one subject's courses in the lesson viewer, from the server or the saved copy. */
export function StaffLessonPage() {
  usePageTitle('Lesson');
  const router = useRouter();
  if (!router.isReady) return <LoadingState />;
  const subjectId = first(router.query.sub_category_id) ?? first(router.query.sub_cat_id);
  return (
    <Stack gap="md">
      <PageHeader
        title="Lesson"
        actions={
          <Button component={Link} href="/panel/my_courses" variant="default" leftSection={<IconArrowLeft size={iconSize.inline} />}>
            My Courses
          </Button>
        }
      />
      {subjectId ? (
        <Viewer key={subjectId} subjectId={subjectId} urlCourseId={first(router.query.course_id)} urlNodeId={first(router.query.node_id)} />
      ) : (
        <EmptyState icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />} title="No subject chosen" message="Open a subject from My Courses." />
      )}
    </Stack>
  );
}
