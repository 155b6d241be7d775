// The public page of a subject's courses: description, syllabus and "Start".
import { useRouter } from 'next/router';
import { Accordion, Button, Group, Stack, Text, UnstyledButton } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { EmptyState, LoadingState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconAlertTriangle, IconBook, IconFileText, IconLanguage, IconListCheck, IconLock, IconPlayerPlay, IconVideo, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { hasAuthToken } from '@/lib/auth/token';
import {
  firstLesson, hoursMinutes, lessonCountLabel, publicLessonHref, publicLessonKind, sectionSeconds, type PublicCourse, type PublicLesson,
} from '@/features/courses/publicCourse';
import { fetchPublicCourses, fetchRecentLesson } from '@/features/courses/publicQueries';
import { PageNotice, param, unexpectedText } from './shared';

export const signInForLessonText = 'Login to continue with this lesson';
export const noSyllabusText = 'The syllabus is currently not available. Please check back later.';

const kindIcon = { pdf: IconFileText, video: IconVideo, quiz: IconListCheck } as const;

function LessonRow({ lesson, locked, onOpen }: { lesson: PublicLesson; locked: boolean; onOpen: () => void }) {
  const Icon = locked ? IconLock : kindIcon[publicLessonKind(lesson)];
  return (
    <UnstyledButton className="public-lesson-row" data-lesson={String(lesson.id)} onClick={onOpen} w="100%" py={6}>
      <Group gap="sm" wrap="nowrap">
        <Icon size={iconSize.inline} aria-hidden="true" />
        <Text size="sm" style={{ flex: 1 }}>
          {lesson.title}
        </Text>
        {lesson.duration ? (
          <Text size="xs" c="dimmed">
            {lesson.duration}
          </Text>
        ) : null}
      </Group>
    </UnstyledButton>
  );
}

function Syllabus({ courses, signedIn, open }: { courses: PublicCourse[]; signedIn: boolean; open: (l: PublicLesson, courseIndex: number) => void }) {
  return (
    <Stack gap="md">
      {courses.map((course, ci) => (
        <SectionCard key={`${course.id ?? ci}`} title={course.title || undefined} className="public-course" data-course={String(course.id ?? '')}>
          <Accordion multiple variant="separated" defaultValue={ci === 0 && course.sections.length ? ['0'] : []}>
            {course.sections.map((s, si) => (
              <Accordion.Item key={si} value={String(si)}>
                <Accordion.Control>
                  <Group justify="space-between" wrap="nowrap" pe="sm">
                    <Text fw={600} size="sm">
                      {s.title}
                    </Text>
                    <Text size="xs" c="dimmed">{`${lessonCountLabel(s.lessons.length)} · ${hoursMinutes(sectionSeconds(s))}`}</Text>
                  </Group>
                </Accordion.Control>
                <Accordion.Panel>
                  {s.lessons.map((l) => (
                    <LessonRow key={String(l.id)} lesson={l} locked={!signedIn && ci > 0} onOpen={() => open(l, ci)} />
                  ))}
                </Accordion.Panel>
              </Accordion.Item>
            ))}
          </Accordion>
        </SectionCard>
      ))}
    </Stack>
  );
}

export default function CoursePage() {
  usePageTitle('Course');
  const router = useRouter();
  const { showToast } = useToast();
  const catId = param(router.query.cat_id);
  const subCatId = param(router.query.sub_cat_id);
  const signedIn = hasAuthToken();
  const ready = router.isReady && Boolean(catId) && Boolean(subCatId);
  const courses = useQuery({
    queryKey: ['public-course', 'list', signedIn, catId, subCatId],
    queryFn: () => fetchPublicCourses(catId, subCatId, signedIn),
    enabled: ready,
  });

  if (!router.isReady) return <LoadingState label="Loading course…" />;
  if (!catId || !subCatId) return <PageNotice icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />} title="Unable to fetch available courses" />;
  if (courses.isLoading) return <LoadingState label="Loading course…" />;
  if (courses.isError) return <PageNotice icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />} title={unexpectedText} />;

  const list = courses.data ?? [];
  const withLessons = list.filter((c) => c.sections.some((s) => s.lessons.length));
  const go = (l: PublicLesson) => void router.push(publicLessonHref(l, catId, subCatId));
  const open = (l: PublicLesson, courseIndex: number) => {
    if (!signedIn && courseIndex > 0) {
      showToast('info', signInForLessonText);
      return;
    }
    go(l);
  };
  const start = async () => {
    if (signedIn) {
      try {
        const recent = await fetchRecentLesson();
        if (recent) {
          go({ id: recent.lesson_id, section_id: recent.section_id, course_id: recent.course_id } as PublicLesson);
          return;
        }
      } catch {
        // no place to resume: begin at the start
      }
    }
    const begin = firstLesson(withLessons[0]?.sections ?? []);
    if (begin) go(begin);
  };
  const description = list.find((c) => c.description)?.description ?? '';

  return (
    <Stack gap="lg" p="md" className="public-course-page">
      <PageHeader
        title={list[0]?.title || 'Course'}
        description={
          <Group gap="xs" component="span">
            <IconLanguage size={iconSize.inline} aria-hidden="true" />
            <span>English [Auto]</span>
          </Group>
        }
        actions={
          withLessons.length ? (
            <Button leftSection={<IconPlayerPlay size={iconSize.inline} />} onClick={() => void start()}>
              Start
            </Button>
          ) : null
        }
      />
      {description ? (
        <SectionCard title="Description">
          <Text size="sm" style={{ whiteSpace: 'pre-line' }}>
            {description}
          </Text>
        </SectionCard>
      ) : null}
      {withLessons.length ? (
        <Stack gap="xs">
          <Group gap="xs">
            <IconBook size={iconSize.inline} aria-hidden="true" />
            <Text fw={600}>Syllabus</Text>
          </Group>
          <Syllabus courses={list} signedIn={signedIn} open={open} />
        </Stack>
      ) : (
        <SectionCard>
          <EmptyState icon={<IconBook size={iconSize.state} stroke={1.5} />} title={noSyllabusText} />
        </SectionCard>
      )}
    </Stack>
  );
}
