// The learner's view of one course from its saved data, with the lesson viewer's parts; nothing
// is recorded (no progress, no quiz attempts).
import { useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Grid, Group, List, Stack, Text, Title } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { IconAlertTriangle, IconLock, IconMoodEmpty, iconSize } from '@/ui/icons';
import { PdfViewer } from '@/features/courses/lesson/PdfViewer';
import { VideoPlayer } from '@/features/courses/lesson/VideoPlayer';
import { CourseContent } from '@/features/courses/lesson/CourseContent';
import { useAppSelector } from '@/store/hooks';
import { errorText } from '@/lib/api/errorText';
import { httpUrl } from '@/lib/httpUrl';
import { can } from '@/features/staff/kit/permissions';
import { pathTo, quizQuestions } from '@/features/courses/lesson/lesson';
import { byPosition, lessonsOf, type CourseRef, type TreeNode } from '@/features/courses/records';
import { CourseMissing, fetchPreview } from '@/features/staff/course-editor/api';
import { lessonTypeOf } from './LessonDialog';
import { useCourseParam } from './shared';

export const previewNoticeText = 'Student view, built from saved data — nothing here is recorded.';
export { noPreviewRightText } from './shared';
import { noPreviewRightText } from './shared';
export const noLessonsText = 'This course has no lessons to preview yet.';
export const fileMissingText = 'This file is unavailable — nothing has been uploaded for this lesson.';

const str = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const statusOf = (e: unknown) => (e as { response?: { status?: number } } | null)?.response?.status;

function QuizPreview({ node }: { node: TreeNode }) {
  const questions = quizQuestions(node);
  if (!questions.length) return <EmptyState title="This quiz has no questions yet." />;
  return (
    <SectionCard className="quiz-preview">
      <Stack gap="md">
        {questions.map((q, i) => (
          <div key={String(q.id)}>
            <Text fw={600} size="sm">{`${i + 1}. ${q.text}`}</Text>
            <List size="sm" type="ordered" mt={4}>
              {q.options.map((o, j) => (
                <List.Item key={j}>{o}</List.Item>
              ))}
            </List>
          </div>
        ))}
      </Stack>
    </SectionCard>
  );
}

function LessonPane({ node }: { node: TreeNode }) {
  const type = lessonTypeOf(node);
  const title = str(node.content?.title || node.title);
  if (type === 'quiz') return <QuizPreview node={node} />;
  if (type === 'video') return <VideoPlayer key={String(node.id)} url={str(node.content?.video_url)} title={title} />;
  if (type === 'file') {
    const url = httpUrl(str(node.content?.file_url ?? node.content?.url));
    if (!url) return <EmptyState icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />} title={fileMissingText} />;
    return <PdfViewer key={String(node.id)} url={url} title={title} />;
  }
  return <EmptyState icon={<IconMoodEmpty size={iconSize.state} stroke={1.5} />} title="Nothing to see here" message="Looks like this lesson is empty. Try another one." />;
}

function Preview({ id }: { id: string }) {
  const q = useQuery({ queryKey: ['staff', 'course-preview', id], queryFn: () => fetchPreview(id), retry: false, refetchOnWindowFocus: false });
  const [nodeId, setNodeId] = useState<string | null>(null);
  const [openSections, setOpenSections] = useState<Set<string> | null>(null);
  const course = q.data;
  const tree = useMemo(() => course?.tree ?? [], [course]);
  const lessons = useMemo(() => byPosition(tree).flatMap(lessonsOf), [tree]);

  if (q.isError) {
    if (statusOf(q.error) === 403) return <SectionCard><EmptyState icon={<IconLock size={iconSize.state} stroke={1.5} />} title={noPreviewRightText} /></SectionCard>;
    if (q.error instanceof CourseMissing || statusOf(q.error) === 404) {
      return (
        <SectionCard>
          <EmptyState icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />} title="This course could not be previewed." message="It may have been deleted, or you may not have access to it." />
        </SectionCard>
      );
    }
    return <ErrorState message={errorText(q.error)} onRetry={() => void q.refetch()} />;
  }
  if (!course) return <LoadingState label="Loading preview…" />;

  const header = (
    <PageHeader
      title={course.title || 'Course preview'}
      description={previewNoticeText}
      actions={<StatusBadge tone={course.publish_state === 'Live' ? 'success' : 'warning'}>{course.publish_state === 'Live' ? 'Live' : 'Unpublished'}</StatusBadge>}
    />
  );
  if (!lessons.length) {
    return (
      <Stack gap="md">
        {header}
        <SectionCard>
          <EmptyState icon={<IconMoodEmpty size={iconSize.state} stroke={1.5} />} title={noLessonsText} />
        </SectionCard>
      </Stack>
    );
  }
  const current = lessons.find((l) => str(l.id) === nodeId) ?? lessons[0];
  const path = pathTo(tree, current.id);
  const sections = openSections ?? new Set(path.filter((n) => n.kind !== 'CONTENT').map((n) => str(n.id)));
  const ref: CourseRef = { course_id: course.course_id, title: course.title, revision: '', tree_url: '' };
  return (
    <Stack gap="md">
      {header}
      <Grid className="lesson-viewer course-preview">
        <Grid.Col span={{ base: 12, lg: 8 }}>
          <Stack gap="sm">
            <Group gap="xs">
              <Title order={2} fz="xl" className="lesson-title">
                {current.title}
              </Title>
            </Group>
            <LessonPane node={current} />
          </Stack>
        </Grid.Col>
        <Grid.Col span={{ base: 12, lg: 4 }}>
          <CourseContent
            courses={[ref]}
            trees={{ [course.course_id]: { nodes: tree, loading: false } }}
            openCourses={new Set([course.course_id])}
            openSections={{ [course.course_id]: sections }}
            activeCourseId={course.course_id}
            activeNodeId={str(current.id)}
            onToggleCourse={() => undefined}
            onToggleSection={(_, p) => {
              const target = str(p[p.length - 1].id);
              const next = new Set(sections);
              if (next.has(target)) next.delete(target);
              else next.add(target);
              setOpenSections(next);
            }}
            onSelect={(_, n) => setNodeId(str(n.id))}
          />
        </Grid.Col>
      </Grid>
    </Stack>
  );
}

export default function CoursePreviewPage() {
  usePageTitle('Course preview');
  const user = useAppSelector((s) => s.userData);
  const { ready, id } = useCourseParam();
  if (!can(user, 'courses', 'visible')) {
    return (
      <SectionCard>
        <EmptyState icon={<IconLock size={iconSize.state} stroke={1.5} />} title={noPreviewRightText} />
      </SectionCard>
    );
  }
  if (!ready) return <LoadingState />;
  if (!id) return <SectionCard><EmptyState title="This course could not be previewed." message="It may have been deleted, or you may not have access to it." /></SectionCard>;
  return <Preview key={id} id={id} />;
}
