// The course editor: "Basic", "Curriculum" and "Scope" of one course, and its publishing.
import { useState } from 'react';
import Link from '@/components/AppLink';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Alert, Button, Group, Stack, Text } from '@mantine/core';
import { ConfirmDialog, EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, TabSet, usePageTitle } from '@/ui';
import { IconEye, IconLock, IconUpload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { useAppSelector } from '@/store/hooks';
import { errorText } from '@/lib/api/errorText';
import { can } from '@/features/staff/kit/permissions';
import { isQueued, waitingText } from '@/features/staff/kit/writes';
import { CourseMissing, fetchCourse, fetchScopes, publishCourse, type EditorCourse } from '@/features/staff/course-editor/api';
import { BasicTab } from './BasicTab';
import { CurriculumTab } from './CurriculumTab';
import { ScopeTab } from './ScopeTab';
import { noEditHint, noEditText, useCourseParam } from './shared';

export const editorKeys = {
  course: (id: string) => ['staff', 'course-editor', id] as const,
  scopes: (id: string) => ['staff', 'course-editor', id, 'scopes'] as const,
};

export const publishedText = 'Published — students now see these changes';
export const publishFailedText = 'Publish failed; the course is still pending and retrying is safe';
export const unpublishedText = 'This course has unpublished changes. Students still see the previously published version until you publish.';

const stateTone = { Draft: 'neutral', 'Needs Publish': 'warning', Live: 'success' } as const;

function PublishAction({ course, onPublished }: { course: EditorCourse; onPublished: () => void }) {
  const { showToast } = useToast();
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  if (course.publish_state === 'Live') return null;
  const publish = async () => {
    setBusy(true);
    try {
      await publishCourse(course.course_id);
      showToast('success', publishedText);
      onPublished();
    } catch (e) {
      showToast(isQueued(e) ? 'warning' : 'error', isQueued(e) ? waitingText : publishFailedText);
    } finally {
      setBusy(false);
      setAsking(false);
    }
  };
  return (
    <>
      <Button leftSection={<IconUpload size={iconSize.inline} />} onClick={() => setAsking(true)}>
        {course.publish_state === 'Draft' ? 'Publish Now' : 'Publish changes'}
      </Button>
      <ConfirmDialog
        opened={asking}
        title={course.publish_state === 'Draft' ? 'Publish Now' : 'Publish changes'}
        message="Are you sure you want to publish these changes? Students will see the latest version."
        confirmLabel="Publish"
        busy={busy}
        onConfirm={() => void publish()}
        onCancel={() => setAsking(false)}
      />
    </>
  );
}

function Editor({ id }: { id: string }) {
  const queryClient = useQueryClient();
  const [tab, setTab] = useState('basic');
  const course = useQuery({ queryKey: editorKeys.course(id), queryFn: () => fetchCourse(id), enabled: id !== '', retry: false, refetchOnWindowFocus: false });
  const scopes = useQuery({ queryKey: editorKeys.scopes(id), queryFn: () => fetchScopes(id), enabled: id !== '', retry: false, refetchOnWindowFocus: false });
  const refresh = () => void queryClient.invalidateQueries({ queryKey: editorKeys.course(id) });

  if (!id) {
    return (
      <>
        <PageHeader title="New course" description="Start with the basics; sections and lessons follow once the course exists." />
        <SectionCard>
          <BasicTab course={null} />
        </SectionCard>
      </>
    );
  }
  if (course.isError) {
    return course.error instanceof CourseMissing ? (
      <SectionCard>
        <EmptyState title="This course could not be found." action={<Button component={Link} href="/panel/courses">Back to courses</Button>} />
      </SectionCard>
    ) : (
      <ErrorState message={errorText(course.error)} onRetry={() => void course.refetch()} />
    );
  }
  if (!course.data) return <LoadingState label="Loading course…" />;
  const c = course.data;
  const semesters = (scopes.data ?? []).filter((r) => r.sub_cat_id !== undefined && r.sub_cat_id !== null && r.sub_cat_id !== '').length;
  return (
    <Stack gap="md">
      <PageHeader
        title={c.title || 'Untitled course'}
        description={
          <Group gap="xs" component="span">
            <StatusBadge tone={stateTone[c.publish_state]}>{c.publish_state}</StatusBadge>
            <Text span size="sm" c="dimmed" className="publish-line">
              {c.publish_state === 'Live' ? 'Up to date' : unpublishedText}
            </Text>
          </Group>
        }
        actions={
          <Group gap="xs">
            <Button variant="default" component={Link} href={`/panel/courses/preview?course_id=${encodeURIComponent(id)}`} leftSection={<IconEye size={iconSize.inline} />}>
              Preview
            </Button>
            <PublishAction course={c} onPublished={refresh} />
          </Group>
        }
      />
      {semesters > 1 && c.publish_state !== 'Live' ? (
        <Alert color="yellow" variant="light">{`This course is offered to ${semesters} semesters; publishing applies the changes to all of them.`}</Alert>
      ) : null}
      <TabSet
        value={tab}
        onChange={setTab}
        tabs={[
          { value: 'basic', label: 'Basic', content: <SectionCard><BasicTab course={c} /></SectionCard> },
          { value: 'curriculum', label: 'Curriculum', content: <CurriculumTab course={c} onChanged={refresh} /> },
          { value: 'scope', label: 'Scope', content: <ScopeTab course={c} /> },
        ]}
      />
    </Stack>
  );
}

export default function CourseEditorPage() {
  usePageTitle('Course editor');
  const user = useAppSelector((s) => s.userData);
  const { ready, id } = useCourseParam();
  if (!can(user, 'courses', 'update')) {
    return (
      <SectionCard>
        <EmptyState icon={<IconLock size={iconSize.state} stroke={1.5} />} title={noEditText} message={noEditHint} />
      </SectionCard>
    );
  }
  if (!ready) return <LoadingState />;
  return <Editor key={id} id={id} />;
}
