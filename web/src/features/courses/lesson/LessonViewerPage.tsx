// The lesson viewer: a subject's courses, the open lesson by kind, progress and the course content.
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Anchor, Button, Grid, RingProgress, Stack, Text, Title } from '@mantine/core';
import { useQueries } from '@tanstack/react-query';
import { EmptyState, LoadingState, SectionCard, usePageTitle } from '@/ui';
import { IconAlertTriangle, IconArrowLeft, IconCube, IconLock, IconMoodEmpty, IconWifiOff, iconSize } from '@/ui/icons';
import { CourseQuiz } from '@/features/courses/lesson/CourseQuiz';
import { OfflineNotice } from '@/features/courses/lesson/OfflineNotice';
import { PdfViewer } from '@/features/courses/lesson/PdfViewer';
import { VideoPlayer } from '@/features/courses/lesson/VideoPlayer';
import { analytics } from '@/lib/analytics/analytics';
import { getAuthToken } from '@/lib/auth/token';
import { useOnline } from '@/lib/cache/useOnline';
import { attachmentsOf, chooseCourse, chooseNode, contentKind, hasFileKey, modelIds, pathTo, progressMessage } from '@/features/courses/lesson/lesson';
import { postCompletion, useFileLinks, useModels } from '@/features/courses/lessonQueries';
import { NotEnrolledError, courseTreeQuery, useSubjectCourses, useSubjects } from '@/features/courses/queries';
import type { CourseRef, TreeNode } from '@/features/courses/records';
import { CourseContent, type TreeState } from './CourseContent';
import { LabsDrawer } from './LabsDrawer';
import { ResourcesButton } from './ResourcesButton';

const first = (v: string | string[] | undefined): string | null => {
  const s = Array.isArray(v) ? v[0] : v;
  return s === undefined || s === '' ? null : s;
};

function Notice({ icon, title, message, action }: { icon: React.ReactNode; title: string; message?: string; action?: React.ReactNode }) {
  return (
    <SectionCard maw={640} mx="auto" className="lesson-notice">
      <EmptyState titleOrder={1} icon={icon} title={title} message={message} action={action} />
    </SectionCard>
  );
}

const kindEvent = { file: 'lesson.pdf_opened', video: 'lesson.video_played', quiz: 'lesson.quiz_opened' } as const;

function ProgressCard({ completed, total }: { completed: number; total: number }) {
  const p = total > 0 ? Math.round((completed / total) * 100) : null;
  return (
    <SectionCard className="progress-card">
      <Stack align="center" gap={4}>
        <RingProgress size={96} thickness={8} sections={[{ value: Math.min(100, p ?? 0), color: 'green' }]} label={<Text ta="center" fw={700} className="progress-percent">{`${p ?? 0}%`}</Text>} />
        <Text size="sm" c="dimmed" className="progress-count">{`(${completed}/${total} lessons)`}</Text>
        <Text size="sm" ta="center" className="progress-message">
          {progressMessage(p)}
        </Text>
      </Stack>
    </SectionCard>
  );
}

function ContentPane({ node, courseId, tree, subjectId }: { node: TreeNode; courseId: string; tree: TreeNode[]; subjectId: string }) {
  const online = useOnline();
  const kind = contentKind(node);
  const links = useFileLinks(courseId, kind === 'file' && hasFileKey(tree));
  const title = String(node.content?.title || node.title || '');
  void subjectId;
  if (kind === 'quiz') return <CourseQuiz key={String(node.id)} node={node} />;
  if (kind === 'video') return <VideoPlayer key={String(node.id)} url={String(node.content?.video_url ?? '')} title={title} />;
  if (kind === 'file') {
    if (links.data === undefined && links.isLoading) return <LoadingState label="Loading file…" />;
    const url = links.data?.[String(node.content?.id)];
    if (!url) {
      if (links.isError && !links.data) return <OfflineNotice subject="PDF" online={online} error="This file is unavailable." onRetry={() => void links.refetch()} />;
      return <EmptyState icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />} title="This file is unavailable." />;
    }
    return <PdfViewer key={String(node.id)} url={url} title={title} />;
  }
  return <EmptyState icon={<IconMoodEmpty size={iconSize.state} stroke={1.5} />} title="Nothing to see here" message="Looks like this lesson is empty. Try another one." />;
}

function Models({ node }: { node: TreeNode }) {
  const ids = useMemo(() => modelIds(attachmentsOf(node)), [node]);
  const models = useModels(ids);
  if (!ids.length || !models.data?.length) return null;
  return (
    <SectionCard title="3D Models" className="lesson-models">
      <Stack gap={4}>
        {models.data.map((m) => (
          <Anchor key={m.id} component={Link} href={`/3d_models/view?id=${encodeURIComponent(m.id)}`} size="sm">
            <IconCube size={iconSize.inline} style={{ verticalAlign: 'middle', marginInlineEnd: 6 }} aria-hidden="true" />
            {m.name || `Model ${m.id}`}
          </Anchor>
        ))}
      </Stack>
    </SectionCard>
  );
}

interface Selection {
  courseId: string;
  nodeId: string;
}

function Viewer({ subjectId, urlCourseId, urlNodeId }: { subjectId: string; urlCourseId: string | null; urlNodeId: string | null }) {
  const router = useRouter();
  const online = useOnline();
  const subject = useSubjectCourses(subjectId);
  const subjects = useSubjects();
  const courses = useMemo<CourseRef[]>(() => subject.data?.courses ?? [], [subject.data]);
  const lastTouched = subject.data?.lastTouched ?? null;

  const chosenCourse = useMemo(() => chooseCourse(courses, urlCourseId, lastTouched), [courses, urlCourseId, lastTouched]);
  const [selection, setSelection] = useState<Selection | null>(null);
  const [loaded, setLoaded] = useState<string[]>([]);
  const [openCourses, setOpenCourses] = useState<Set<string>>(new Set());
  const [openSections, setOpenSections] = useState<Record<string, Set<string>>>({});
  const [extraDone, setExtraDone] = useState(0);
  const completed = useRef(new Set<string>());

  const activeCourseId = selection?.courseId ?? (chosenCourse ? String(chosenCourse.course_id) : null);
  useEffect(() => {
    if (activeCourseId && !loaded.includes(activeCourseId)) setLoaded((l) => [...l, activeCourseId]);
  }, [activeCourseId, loaded]);

  const treeCourses = useMemo(() => loaded.map((id) => courses.find((c) => String(c.course_id) === id)).filter((c): c is CourseRef => Boolean(c)), [loaded, courses]);
  const treeResults = useQueries({ queries: treeCourses.map((c) => courseTreeQuery(c)) });
  const trees = useMemo(() => {
    const out: Record<string, TreeState> = {};
    treeCourses.forEach((c, i) => {
      const r = treeResults[i];
      const nodes = r?.data ? ((r.data.tree ?? []) as TreeNode[]) : null;
      out[String(c.course_id)] = { nodes, loading: Boolean(r?.isLoading && r.fetchStatus !== 'idle') };
    });
    return out;
    // the results array is new on every render; its data is what matters
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [treeCourses, ...treeResults.map((r) => r.data), ...treeResults.map((r) => r.isLoading)]);

  const activeTree = activeCourseId ? trees[activeCourseId] : undefined;
  const treeNodes = useMemo(() => Object.fromEntries(Object.entries(trees).map(([id, t]) => [id, t.nodes])), [trees]);

  // The first node once the chosen course's tree is there, with its path opened.
  useEffect(() => {
    if (selection || !chosenCourse || !activeTree?.nodes) return;
    const courseId = String(chosenCourse.course_id);
    const node = chooseNode(activeTree.nodes, courseId, urlNodeId, lastTouched);
    const path = node ? pathTo(activeTree.nodes, node.id) : [];
    setOpenCourses((s) => new Set([...s, courseId]));
    setOpenSections((o) => ({ ...o, [courseId]: new Set(path.filter((n) => n.kind !== 'CONTENT').map((n) => String(n.id))) }));
    if (node) setSelection({ courseId, nodeId: String(node.id) });
  }, [selection, chosenCourse, activeTree, urlNodeId, lastTouched]);

  const node = useMemo(() => {
    if (!selection) return null;
    const t = trees[selection.courseId]?.nodes;
    if (!t) return null;
    return pathTo(t, selection.nodeId).pop() ?? null;
  }, [selection, trees]);

  // The address follows the selection, without a history entry.
  useEffect(() => {
    if (!selection) return;
    const query = { sub_category_id: subjectId, course_id: selection.courseId, node_id: selection.nodeId };
    const q = router.query;
    if (first(q.course_id) === query.course_id && first(q.node_id) === query.node_id && first(q.sub_category_id) === subjectId) return;
    void router.replace({ pathname: router.pathname, query }, undefined, { shallow: true, scroll: false });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selection?.courseId, selection?.nodeId, subjectId]);

  // Analytics and the completion of a shown node.
  useEffect(() => {
    if (!node || !selection) return;
    const kind = contentKind(node);
    void analytics.capture('lesson.opened', { lesson_id: node.id, section_id: null, course_id: selection.courseId, sub_cat_id: subjectId });
    if (kind !== 'empty') {
      void analytics.capture(kindEvent[kind], { lesson_id: node.id, lesson_title: node.title, course_id: selection.courseId, sub_category_id: subjectId });
    }
    const key = String(node.id);
    if (kind === 'quiz' || completed.current.has(key) || !getAuthToken() || !online) return;
    completed.current.add(key);
    postCompletion(node.id).then(
      (isNew) => isNew && setExtraDone((n) => n + 1),
      () => undefined,
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [node]);

  const toggleCourse = useCallback((id: string) => {
    setLoaded((l) => (l.includes(id) ? l : [...l, id]));
    setOpenCourses((s) => {
      const next = new Set(s);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  }, []);
  const toggleSection = useCallback((courseId: string, path: TreeNode[]) => {
    setOpenSections((o) => {
      const target = String(path[path.length - 1].id);
      const wasOpen = o[courseId]?.has(target) ?? false;
      const keep = path.slice(0, -1).map((n) => String(n.id));
      return { ...o, [courseId]: new Set(wasOpen ? keep : [...keep, target]) };
    });
  }, []);
  const select = useCallback((courseId: string, n: TreeNode) => setSelection({ courseId, nodeId: String(n.id) }), []);

  const tile = useMemo(() => {
    for (const g of subjects.data ?? []) for (const s of g.sub_categories) if (String(s.sub_category_id) === subjectId) return s;
    return null;
  }, [subjects.data, subjectId]);

  if (subject.error instanceof NotEnrolledError) {
    return (
      <Notice
        icon={<IconLock size={iconSize.state} stroke={1.5} />}
        title="You are not enrolled in this subject"
        action={
          <Button component={Link} href="/app/my_courses" variant="light" leftSection={<IconArrowLeft size={iconSize.inline} />}>
            {' My Courses'}
          </Button>
        }
      />
    );
  }
  if (!subject.data) {
    if (subject.isError) {
      return online ? (
        <Notice icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />} title="This subject's courses could not be loaded" message="Please try again in a moment." />
      ) : (
        <Notice
          icon={<IconWifiOff size={iconSize.state} stroke={1.5} />}
          title="This subject isn't available offline yet"
          message="Open it once while connected and its courses will be available without internet."
        />
      );
    }
    return <LoadingState label="Loading course…" />;
  }
  if (!courses.length) {
    return <Notice icon={<IconMoodEmpty size={iconSize.state} stroke={1.5} />} title="Nothing to see here" message="Looks like this lesson is empty. Try another one." />;
  }

  const treeMissing = activeTree && !activeTree.loading && !activeTree.nodes;
  const total = Number(tile?.leaf_count ?? 0) || 0;
  const done = Math.min(total || Infinity, (Number(tile?.completed_leaf_count ?? 0) || 0) + extraDone);
  const selectedTree = selection ? trees[selection.courseId]?.nodes ?? null : null;

  let pane: React.ReactNode;
  if (treeMissing) {
    pane = (
      <Notice
        icon={<IconWifiOff size={iconSize.state} stroke={1.5} />}
        title="This course isn't available offline yet"
        message="Open it once while connected and it will be available without internet."
      />
    );
  } else if (!selection || !selectedTree) {
    pane = activeTree?.nodes ? (
      <EmptyState icon={<IconMoodEmpty size={iconSize.state} stroke={1.5} />} title="Nothing to see here" message="Looks like this lesson is empty. Try another one." />
    ) : (
      <LoadingState label="Loading lesson…" />
    );
  } else if (node) {
    pane = (
      <Stack gap="sm">
        <Title order={1} fz="xl" className="lesson-title">
          {node.title}
        </Title>
        <ContentPane node={node} courseId={selection.courseId} tree={selectedTree} subjectId={subjectId} />
      </Stack>
    );
  }

  return (
    <Grid className="lesson-viewer">
      <Grid.Col span={{ base: 12, lg: 8 }}>{pane}</Grid.Col>
      <Grid.Col span={{ base: 12, lg: 4 }}>
        <Stack gap="md">
          <ProgressCard completed={done} total={total} />
          {selection && selectedTree ? <ResourcesButton key={selection.nodeId} courseId={selection.courseId} tree={selectedTree} nodeId={selection.nodeId} /> : null}
          <CourseContent
            courses={courses}
            trees={trees}
            openCourses={openCourses}
            openSections={openSections}
            activeCourseId={selection?.courseId ?? null}
            activeNodeId={selection?.nodeId ?? null}
            onToggleCourse={toggleCourse}
            onToggleSection={toggleSection}
            onSelect={select}
          />
          <LabsDrawer courses={courses} trees={treeNodes} subjectId={subjectId} />
          {node ? <Models node={node} /> : null}
        </Stack>
      </Grid.Col>
    </Grid>
  );
}

export default function LessonViewerPage() {
  usePageTitle('Lesson');
  const router = useRouter();
  const token = getAuthToken();
  if (!router.isReady) return <LoadingState />;
  const q = router.query;
  const subjectId = first(q.sub_category_id) ?? first(q.sub_cat_id);
  if (!token) {
    return (
      <Notice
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
  if (!subjectId) {
    return (
      <Notice
        icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />}
        title="Unable to fetch course"
        message="Please try again."
        action={
          <Button component={Link} href="/app" variant="light" leftSection={<IconArrowLeft size={iconSize.inline} />}>
            {' Dashboard'}
          </Button>
        }
      />
    );
  }
  return <Viewer key={subjectId} subjectId={subjectId} urlCourseId={first(q.course_id)} urlNodeId={first(q.node_id)} />;
}
