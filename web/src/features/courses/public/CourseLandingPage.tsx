// The landing page of one subject for enrolment: what it holds, a preview, and the purchase.
import { useRouter } from 'next/router';
import Link from '@/components/AppLink';
import { useMemo, useState } from 'react';
import { Accordion, Button, Grid, Group, List, Stack, Text } from '@mantine/core';
import { useQueries, useQuery } from '@tanstack/react-query';
import { Dialog, EmptyState, LoadingState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconBook, IconCertificate, IconCheck, IconLanguage, IconPlayerPlay, IconShoppingCart, IconVideo, iconSize } from '@/ui/icons';
import { VideoPlayer } from '@/features/courses/lesson/VideoPlayer';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { lessonsOf, byPosition, lessonHref, type CourseRef, type TreeNode } from '@/features/courses/records';
import { contentKind, lessonLabel } from '@/features/courses/lesson/lesson';
import { firstVideo } from '@/features/courses/publicCourse';
import { NotEnrolledError, courseTreeQuery, useSubjectCourses } from '@/features/courses/queries';
import { createGuestOrder, fetchOrderStatus } from '@/features/courses/publicQueries';
import { openCheckout } from '@/lib/payments/checkout';
import { useAppSelector } from '@/store/hooks';
import { noSyllabusText } from './CoursePage';
import { param } from './shared';
import { counted } from '@/lib/counted';

const decoded = (v: string) => {
  try {
    return decodeURIComponent(v);
  } catch {
    return v;
  }
};

const features = ['Self-paced video lessons', 'Quizzes after every topic', 'Certificate of completion', 'Learn on the desktop, online or offline'];

function Syllabus({ courses, trees }: { courses: CourseRef[]; trees: (TreeNode[] | undefined)[] }) {
  return (
    <Accordion multiple variant="separated" className="landing-syllabus">
      {courses.map((c, i) => {
        const tree = trees[i] ?? [];
        return (
          <Accordion.Item key={String(c.course_id)} value={String(c.course_id)}>
            <Accordion.Control>
              <Group justify="space-between" wrap="nowrap" pe="sm">
                <Text fw={600} size="sm">{`${i + 1}. ${c.title}`}</Text>
                <Text size="xs" c="dimmed">{counted(tree.flatMap(lessonsOf).length, 'lesson')}</Text>
              </Group>
            </Accordion.Control>
            <Accordion.Panel>
              {byPosition(tree).map((top) => (
                <Stack key={String(top.id)} gap={2} mb="xs">
                  <Text size="sm" fw={600}>
                    {top.title}
                  </Text>
                  {lessonsOf(top)
                    .filter((n) => n !== top)
                    .map((n) => (
                      <Group key={String(n.id)} gap="xs" ps="md" wrap="nowrap">
                        {contentKind(n) === 'video' ? <IconVideo size={iconSize.inline} aria-hidden="true" /> : <IconBook size={iconSize.inline} aria-hidden="true" />}
                        <Text size="sm" style={{ flex: 1 }}>
                          {n.title}
                        </Text>
                        <Text size="xs" c="dimmed">
                          {lessonLabel(n)}
                        </Text>
                      </Group>
                    ))}
                </Stack>
              ))}
            </Accordion.Panel>
          </Accordion.Item>
        );
      })}
    </Accordion>
  );
}

export default function CourseLandingPage() {
  const router = useRouter();
  const { showToast } = useToast();
  const user = useAppSelector((s) => s.userData) as Record<string, unknown>;
  const subCatId = param(router.query.sub_cat_id);
  const subjectName = decoded(param(router.query.subject_name));
  const className = decoded(param(router.query.class_name));
  usePageTitle(subjectName || 'Course');

  const status = useQuery({
    queryKey: ['payments', 'guest-status', subCatId],
    queryFn: () => fetchOrderStatus(subCatId),
    enabled: Boolean(subCatId),
    staleTime: 0,
  });
  const subject = useSubjectCourses(subCatId || null);
  const courses = useMemo(() => subject.data?.courses ?? [], [subject.data]);
  const treeQueries = useQueries({ queries: courses.map((c) => courseTreeQuery(c)) });
  const trees = treeQueries.map((t) => (Array.isArray(t.data?.tree) ? (t.data!.tree as TreeNode[]) : undefined));
  const enrolled = Boolean(subject.data) && !(subject.error instanceof NotEnrolledError);
  const lectures = trees.reduce((n, t) => n + (t ?? []).flatMap(lessonsOf).length, 0);
  const language = String((courses[0] as { language?: unknown } | undefined)?.language || 'English');
  const preview = trees[0] ? firstVideo(trees[0]) : null;

  const [previewOpen, setPreviewOpen] = useState(false);
  const [buyOpen, setBuyOpen] = useState(false);
  const [buying, setBuying] = useState(false);
  const authorized = status.data?.status === 'authorized';

  const buy = async () => {
    setBuying(true);
    try {
      const order = await createGuestOrder(subCatId);
      setBuyOpen(false);
      const outcome = await openCheckout({
        amount: order.amount,
        currency: 'INR',
        orderId: order.id,
        description: 'pending payment',
        name: String(user.user_name ?? ''),
        email: String(user.email ?? ''),
      });
      await status.refetch();
      if ('paid' in outcome) {
        showToast('success', 'Payment Successful');
        void subject.refetch();
      } else showToast('error', 'Payment Failed');
    } catch (e) {
      showToast('error', errorText(e));
    } finally {
      setBuying(false);
    }
  };

  if (!router.isReady) return <LoadingState label="Loading course…" />;
  if (!subCatId) {
    return (
      <EmptyState
        icon={<IconBook size={iconSize.state} stroke={1.5} />}
        title="No course chosen"
        message="Open a course from My Courses."
        action={<Button component={Link} href="/app/my_courses">My Courses</Button>}
      />
    );
  }

  const action = enrolled ? (
    <Button onClick={() => void router.push(lessonHref(subCatId))}>Continue Learning</Button>
  ) : (
    <Button leftSection={<IconShoppingCart size={iconSize.inline} />} disabled={authorized || status.isLoading} onClick={() => setBuyOpen(true)}>
      Purchase Now
    </Button>
  );

  return (
    <Stack gap="lg" className="course-landing">
      <PageHeader
        title={subjectName || 'Course'}
        description={className || undefined}
        actions={
          <>
            <Button variant="default" leftSection={<IconPlayerPlay size={iconSize.inline} />} onClick={() => setPreviewOpen(true)}>
              Course Preview
            </Button>
            {action}
          </>
        }
      />
      {authorized && status.data?.message ? (
        <Text size="sm" c="orange" role="status" className="order-message">
          {status.data.message}
        </Text>
      ) : null}
      <Grid>
        <Grid.Col span={{ base: 12, md: 8 }}>
          <Stack gap="md">
            <SectionCard title="Description">
              <Text size="sm">{`Learn ${subjectName || 'this subject'} step by step with short lessons, practice quizzes and hands-on labs.`}</Text>
            </SectionCard>
            <SectionCard title="Syllabus">
              {subject.isLoading ? (
                <LoadingState label="Loading syllabus…" />
              ) : courses.length ? (
                <Syllabus courses={courses} trees={trees} />
              ) : (
                <EmptyState icon={<IconBook size={iconSize.state} stroke={1.5} />} title={noSyllabusText} />
              )}
            </SectionCard>
          </Stack>
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 4 }}>
          <SectionCard title="This course includes">
            <Stack gap="xs">
              <Group gap="xs">
                <IconVideo size={iconSize.inline} aria-hidden="true" />
                <Text size="sm" className="lecture-count">{counted(lectures, 'lecture')}</Text>
              </Group>
              <Group gap="xs">
                <IconLanguage size={iconSize.inline} aria-hidden="true" />
                <Text size="sm">{language}</Text>
              </Group>
              <List spacing={4} size="sm" icon={<IconCheck size={iconSize.inline} />}>
                {features.map((f) => (
                  <List.Item key={f}>{f}</List.Item>
                ))}
              </List>
            </Stack>
          </SectionCard>
        </Grid.Col>
      </Grid>

      <Dialog opened={previewOpen} onClose={() => setPreviewOpen(false)} title="Course Preview" size="xl">
        {preview?.content?.video_url ? (
          <VideoPlayer url={String(preview.content.video_url)} title={String(preview.title ?? '')} />
        ) : treeQueries.some((t) => t.isLoading) || subject.isLoading ? (
          <LoadingState label="Loading preview…" />
        ) : (
          <Text>Failed to load preview</Text>
        )}
      </Dialog>

      <Dialog
        opened={buyOpen}
        onClose={() => setBuyOpen(false)}
        title={subjectName || 'Course'}
        actions={
          <>
            <Button variant="default" onClick={() => setBuyOpen(false)}>
              Cancel
            </Button>
            <Button leftSection={<IconShoppingCart size={iconSize.inline} />} loading={buying} onClick={() => void buy()}>
              Buy Course
            </Button>
          </>
        }
      >
        <Stack gap="xs">
          <Group gap="xs">
            <IconCertificate size={iconSize.inline} aria-hidden="true" />
            <Text size="sm">A certificate when you finish every lesson.</Text>
          </Group>
          <Text size="sm" c="dimmed">
            Lifetime access to the course material on this computer and online.
          </Text>
        </Stack>
      </Dialog>
    </Stack>
  );
}
