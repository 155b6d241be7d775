// A lesson of the older course model: its document, video or quiz, and the walk through the
// course's lessons across sections.
import { useRouter } from 'next/router';
import { useEffect, useMemo, useRef } from 'react';
import { Button, Group, Stack, Text, Title } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { LoadingState, usePageTitle } from '@/ui';
import { IconAlertTriangle, IconArrowLeft, IconArrowRight, iconSize } from '@/ui/icons';
import { PdfViewer } from '@/features/courses/lesson/PdfViewer';
import { VideoPlayer } from '@/features/courses/lesson/VideoPlayer';
import { useToast } from '@/components/Toast';
import { hasAuthToken } from '@/lib/auth/token';
import { neighbours, publicLessonHref, publicLessonKind, type PublicCourse, type PublicLesson, type PublicSection } from '@/features/courses/publicCourse';
import { fetchLessonCourse, fetchPublicLesson, postRecentLesson } from '@/features/courses/publicQueries';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { setCurrentLesson, setLessonCourse } from '@/store/coursesLessonSlice';
import { OlderQuiz } from './OlderQuiz';
import { PageNotice, param, unexpectedText } from './shared';

export const signInToWalkText = 'Log in to continue with this lesson';

const same = (a: unknown, b: unknown) => String(a ?? '') === String(b ?? '');

/** The sections of the course that holds the lesson: the asked course, else the one containing it. */
function sectionsFor(courses: PublicCourse[], courseId: string, lessonId: string): PublicSection[] {
  const holds = (c: PublicCourse) => c.sections.some((s) => s.lessons.some((l) => same(l.id, lessonId)));
  return (courses.find((c) => same(c.id, courseId) && holds(c)) ?? courses.find(holds) ?? courses.find((c) => same(c.id, courseId)) ?? courses[0])?.sections ?? [];
}

function LessonContent({ lesson, base }: { lesson: PublicLesson; base: string }) {
  const kind = publicLessonKind(lesson);
  if (kind === 'pdf') return <PdfViewer key={String(lesson.id)} url={`${base}${lesson.attachment}`} title={lesson.title} />;
  if (kind === 'video') return <VideoPlayer key={String(lesson.id)} url={lesson.video_url} title={lesson.title} />;
  return <OlderQuiz key={String(lesson.id)} quizId={lesson.id} title={lesson.title} duration={lesson.duration} />;
}

export default function PublicLessonPage() {
  const router = useRouter();
  const dispatch = useAppDispatch();
  const { showToast } = useToast();
  const q = router.query;
  const [sectionId, lessonId, courseId, subCatId, catId] = [q.section_id, q.lesson_id, q.course_id, q.sub_cat_id, q.cat_id].map(param);
  const signedIn = hasAuthToken();
  const idsOk = Boolean(lessonId) && (signedIn ? Boolean(courseId) : Boolean(catId && subCatId));

  const course = useQuery({
    queryKey: ['public-course', 'lesson-course', signedIn, courseId, catId, subCatId],
    queryFn: () => fetchLessonCourse(courseId, catId, subCatId, signedIn),
    enabled: router.isReady && idsOk,
  });
  const lesson = useQuery({
    queryKey: ['public-course', 'lesson', lessonId],
    queryFn: () => fetchPublicLesson(lessonId),
    enabled: router.isReady && idsOk,
  });
  const nav = useAppSelector((s) => s.coursesLesson);
  const found = lesson.data?.lesson ?? null;
  usePageTitle(found?.title || 'Lesson');

  useEffect(() => {
    if (course.data) dispatch(setLessonCourse({ courseId, sections: sectionsFor(course.data, courseId, lessonId) }));
  }, [course.data, courseId, lessonId, dispatch]);
  useEffect(() => {
    if (lessonId) dispatch(setCurrentLesson({ sectionId, lessonId }));
  }, [sectionId, lessonId, dispatch]);

  // The lesson chosen is where the learner resumes.
  const recorded = useRef(new Set<string>());
  useEffect(() => {
    if (!signedIn || !found || recorded.current.has(lessonId)) return;
    recorded.current.add(lessonId);
    postRecentLesson(found.id, found.section_id || sectionId).catch(() => showToast('error', 'Unable to update timeline'));
  }, [signedIn, found, lessonId, sectionId, showToast]);

  const around = useMemo(() => neighbours(nav.sections, nav.lessonId), [nav.sections, nav.lessonId]);

  if (!router.isReady) return <LoadingState label="Loading lesson…" />;
  if (!idsOk) return <PageNotice icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />} title="Unable to fetch available lessons" />;
  if (lesson.isLoading) return <LoadingState label="Loading lesson…" />;
  if (lesson.isError || !found) return <PageNotice icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />} title={unexpectedText} />;

  const walk = (to: PublicLesson | undefined) => {
    if (!to) return;
    if (!signedIn) {
      showToast('info', signInToWalkText);
      return;
    }
    void router.push(publicLessonHref({ ...to, course_id: to.course_id || courseId }, catId, subCatId));
  };

  return (
    <Stack gap="md" p="md" className="public-lesson-page" data-kind={publicLessonKind(found)}>
      <Group justify="space-between" wrap="wrap">
        <Title order={1} fz="h3">
          {found.title}
        </Title>
        <Group gap="xs">
          <Button variant="default" leftSection={<IconArrowLeft size={iconSize.inline} />} disabled={!around.previous} onClick={() => walk(around.previous?.lesson)}>
            Previous
          </Button>
          <Button variant="default" rightSection={<IconArrowRight size={iconSize.inline} />} disabled={!around.next} onClick={() => walk(around.next?.lesson)}>
            Next
          </Button>
        </Group>
      </Group>
      {course.isError ? (
        <Text size="sm" c="dimmed">
          {unexpectedText}
        </Text>
      ) : null}
      <LessonContent lesson={found} base={lesson.data?.url ?? ''} />
    </Stack>
  );
}
