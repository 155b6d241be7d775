import { useEffect, useMemo, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ActionIcon, Alert, Button, Group, Menu, SegmentedControl, SimpleGrid, Stack, Text, Tooltip } from '@mantine/core';
import {
  ConfirmDialog, Dialog, EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, SelectField, StatusBadge, TextField,
  usePageTitle, type DataColumn,
} from '@/ui';
import { IconChevronDown, IconCopy, IconEye, IconPencil, IconPlus, IconRoute, IconUpload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { can, fullRights, type StaffAction } from '@/features/staff/kit/permissions';
import { fetchSemesters, type ScopeValue } from '@/features/staff/kit/scopes';
import { useServerList } from '@/features/staff/kit/serverList';
import { noSubjectText, uploadSheet } from '@/features/staff/kit/sheetImport';
import { PagedTable } from '../PagedTable';
import { DeleteAction, StatusSwitch } from '../rowActions';
import { ScopeSelect } from '../ScopePickers';
import { SheetImporter } from '../SheetImporter';
import { SortableList } from '../SortableList';
import { reportWrite, useStaffUser } from '../organisation/common';
import {
  cloneCourse, deleteCourse, fetchCourseCounts, fetchCourseList, fetchSemesterScopes, isActiveCourse, isFreeCourse, lessonsOf, publishCourse,
  saveScopeOrder, sectionsOf, setCourseActive, type CatalogueFilter, type CourseRow, type ScopeRow,
} from './coursesApi';
import { courseState, publishLabel, publishQuestion, type CourseState } from './logic';
import { noEditHint, noViewText } from '../course-editor/shared';

const stateTone: Record<CourseState, 'neutral' | 'warning' | 'success'> = { Draft: 'neutral', 'Needs Publish': 'warning', Live: 'success' };

/** The campus a user is tied to (their catalogue is that campus's), or null. */
export function campusOf(user: { role_id?: unknown; school_id?: unknown }): string | null {
  if (fullRights(user)) return null;
  const id = Number(user.school_id);
  return id > 0 ? String(id) : null;
}

function CloneDialog({ course, onClose, onCloned }: { course: CourseRow | null; onClose: () => void; onCloned: () => void }) {
  const { showToast } = useToast();
  const [title, setTitle] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    setTitle(course ? `${course.title ?? ''} (copy)` : '');
    setError(null);
  }, [course]);
  const clone = async () => {
    if (!title.trim()) return setError('A title is required');
    setError(null);
    setBusy(true);
    const out = await reportWrite(showToast, () => cloneCourse(course!.course_id, title), 'Course copied');
    setBusy(false);
    if (out !== 'failed') {
      onCloned();
      onClose();
    }
  };
  return (
    <Dialog
      opened={Boolean(course)}
      onClose={onClose}
      title="Clone this course"
      actions={
        <>
          <Button variant="default" onClick={onClose}>Cancel</Button>
          <Button onClick={() => void clone()} loading={busy}>Clone</Button>
        </>
      }
    >
      <form onSubmit={(e) => {
        e.preventDefault();
        void clone();
      }}>
        <TextField label="New title" required value={title} error={error ?? undefined} onChange={(e) => setTitle(e.currentTarget.value)} data-autofocus />
      </form>
    </Dialog>
  );
}

function ReorderDialog({ semester, onClose, onSaved }: { semester: { id: string; label: string } | null; onClose: () => void; onSaved: () => void }) {
  const { showToast } = useToast();
  const rows = useQuery({ queryKey: ['staff', 'catalogue', 'scopes', semester?.id], queryFn: () => fetchSemesterScopes(semester!.id), enabled: Boolean(semester), retry: false });
  const [order, setOrder] = useState<ScopeRow[]>([]);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (rows.data) setOrder(rows.data);
  }, [rows.data]);
  const done = async () => {
    setBusy(true);
    const out = await reportWrite(showToast, () => saveScopeOrder(semester!.id, order), 'Order updated successfully');
    setBusy(false);
    if (out !== 'failed') {
      onSaved();
      onClose();
    }
  };
  let body;
  if (rows.isError) body = <ErrorState message={errorText(rows.error)} onRetry={() => void rows.refetch()} />;
  else if (rows.isLoading) body = <LoadingState />;
  else if (!order.length) body = <EmptyState title="No courses in this semester yet" />;
  else
    body = (
      <SortableList items={order} idOf={(r) => String(r.cm_id)} nameOf={(r) => r.title} label="Courses in order" onChange={setOrder} render={(r) => <Text size="sm">{r.title}</Text>} />
    );
  return (
    <Dialog
      opened={Boolean(semester)}
      onClose={onClose}
      title={`Reorder — ${semester?.label ?? ''}`}
      actions={
        <>
          <Button variant="default" onClick={onClose}>Cancel</Button>
          <Button onClick={() => void done()} loading={busy} disabled={!order.length}>Done</Button>
        </>
      }
    >
      <Text size="sm" c="dimmed">Drag the courses into the order students see them in.</Text>
      {body}
    </Dialog>
  );
}

function CourseImporter({ opened, onClose, filter, tiedCampus, onImported }: { opened: boolean; onClose: () => void; filter: CatalogueFilter; tiedCampus: string | null; onImported: () => void }) {
  const [institute, setInstitute] = useState(filter.institute);
  const [scope, setScope] = useState<ScopeValue>({});
  useEffect(() => {
    if (!opened) return;
    setInstitute(filter.institute);
    setScope({ school: tiedCampus ?? filter.school, course: null, semester: null });
  }, [opened, filter.institute, filter.school, tiedCampus]);
  const school = tiedCampus ?? scope.school ?? null;
  return (
    <SheetImporter
      opened={opened}
      onClose={onClose}
      title="Upload Courses (Excel)"
      template="GET /admin/coursesv2/excel/template"
      templateFileName="courses_template.xlsx"
      upload={(file) => uploadSheet('POST /admin/coursesv2/excel', { sub_category_id: scope.semester, school_id: institute ? undefined : school, is_inst: institute ? '1' : '0' }, file)}
      check={() => (!institute && !school ? 'Please select an institute' : null)}
      counts={[
        { key: 'created', label: 'Created' },
        { key: 'updated', label: 'Updated' },
        { key: 'skipped', label: 'Skipped' },
        { key: 'no_subject', label: 'No subject' },
      ]}
      resultNote={(reply) => (reply.counts.no_subject ? <Alert color="yellow">{noSubjectText(reply.counts.no_subject)}</Alert> : null)}
      onImported={onImported}
    >
      {tiedCampus ? null : (
        <SegmentedControl
          aria-label="Catalogue of the sheet"
          value={institute ? 'institute' : 'college'}
          onChange={(v) => setInstitute(v === 'institute')}
          data={[{ value: 'institute', label: 'Institute' }, { value: 'college', label: 'College' }]}
        />
      )}
      <Group grow align="flex-end">
        <ScopeSelect level="school" label="Campus" scope={{ ...scope, school }} onChange={setScope} shown={!institute && !tiedCampus} />
        <ScopeSelect level="course" scope={{ ...scope, school: school ?? scope.school }} onChange={setScope} shown={Boolean(school)} />
        <ScopeSelect level="semester" scope={{ ...scope, school }} onChange={setScope} shown={Boolean(scope.course)} />
      </Group>
      <Text size="xs" c="dimmed">Columns: Course ID, Title, Short Description, Language, Level. A blank Course ID creates a course; a filled one updates it. New courses start inactive.</Text>
    </SheetImporter>
  );
}

/** "/panel/courses": the course catalogue with its counts, publishing, copies, order and imports. */
export function CoursesPage() {
  usePageTitle('Courses');
  const user = useStaffUser();
  const router = useRouter();
  const queries = useQueryClient();
  const { showToast } = useToast();
  const tiedCampus = campusOf(user);
  const may = (a: StaffAction<'courses'>) => can(user, 'courses', a);
  const [institute, setInstitute] = useState(!tiedCampus);
  const [scope, setScope] = useState<ScopeValue>({});
  const [state, setState] = useState<CatalogueFilter['state']>('all');
  const school = tiedCampus ?? scope.school ?? null;
  const filter: CatalogueFilter = { institute: tiedCampus ? false : institute, school, course: scope.course ?? null, semester: scope.semester ?? null, state };
  const collegeWithoutCampus = !filter.institute && !filter.school;

  const list = useServerList<CourseRow>({
    key: ['staff', 'catalogue', 'courses', filter],
    fetch: (q) => (collegeWithoutCampus ? Promise.resolve({ rows: [], total: 0 }) : fetchCourseList(q, filter)),
    initialSize: 50,
  });
  const counts = useQuery({
    queryKey: ['staff', 'catalogue', 'counts', filter.institute, filter.school],
    queryFn: () => fetchCourseCounts(filter),
    enabled: !collegeWithoutCampus,
    retry: false,
  });
  const semesters = useQuery({ queryKey: ['staff', 'scope', 'semester', scope.course], queryFn: () => fetchSemesters(scope.course!), enabled: Boolean(scope.course) });
  const refresh = () => {
    void queries.invalidateQueries({ queryKey: ['staff', 'catalogue', 'courses'] });
    void queries.invalidateQueries({ queryKey: ['staff', 'catalogue', 'counts'] });
  };
  const changeScope = (next: ScopeValue) => {
    setScope(next);
    list.setPage(1);
  };

  const [publishing, setPublishing] = useState<CourseRow | null>(null);
  const [publishBusy, setPublishBusy] = useState(false);
  const [cloning, setCloning] = useState<CourseRow | null>(null);
  const [reordering, setReordering] = useState<{ id: string; label: string } | null>(null);
  const [importing, setImporting] = useState<'courses' | 'lessons' | null>(null);

  const publish = async () => {
    setPublishBusy(true);
    const out = await reportWrite(showToast, () => publishCourse(publishing!.course_id), 'Published — students now see these changes', 'Publish failed; the course is still pending and retrying is safe');
    setPublishBusy(false);
    setPublishing(null);
    if (out !== 'failed') refresh();
  };

  const columns = useMemo<DataColumn<CourseRow>[]>(
    () => [
      {
        key: 'title',
        header: 'Title',
        render: (c) => (
          <Stack gap={0}>
            <Text size="sm" fw={500}>{c.title || 'Untitled'}</Text>
            {c.short_description ? <Text size="xs" c="dimmed" lineClamp={1}>{c.short_description}</Text> : null}
          </Stack>
        ),
      },
      {
        key: 'size',
        header: 'Lessons & Sections',
        render: (c) => (
          <Stack gap={0}>
            <Text size="xs">Total section: {sectionsOf(c)}</Text>
            <Text size="xs">Total lesson: {lessonsOf(c)}</Text>
          </Stack>
        ),
      },
      {
        key: 'status',
        header: 'Status',
        render: (c) => {
          const s = courseState(c);
          return (
            <Group gap={4}>
              <StatusBadge tone={stateTone[s]}>{s}</StatusBadge>
              <StatusBadge tone="info">{isFreeCourse(c) ? 'Free' : 'Paid'}</StatusBadge>
            </Group>
          );
        },
      },
      {
        key: 'visibility',
        header: 'Visibility',
        render: (c) =>
          may('active') ? (
            <Group gap={6} wrap="nowrap">
              <StatusSwitch active={isActiveCourse(c)} label={`Visibility of ${c.title ?? c.course_id}`} onChange={(next) => setCourseActive(c.course_id, next).then(refresh)} />
              <Text size="xs" fw={600}>{isActiveCourse(c) ? 'ACTIVE' : 'PENDING'}</Text>
            </Group>
          ) : (
            <StatusBadge tone={isActiveCourse(c) ? 'success' : 'neutral'}>{isActiveCourse(c) ? 'ACTIVE' : 'PENDING'}</StatusBadge>
          ),
      },
      {
        key: 'actions',
        header: 'Actions',
        render: (c) => {
          const label = publishLabel(courseState(c));
          const id = encodeURIComponent(String(c.course_id));
          return (
            <Group gap={4} wrap="nowrap">
              {may('update') ? (
                <Tooltip label="Edit this course">
                  <ActionIcon variant="subtle" aria-label="Edit this course" onClick={() => void router.push(`/panel/courses/view?course_id=${id}`)}>
                    <IconPencil size={iconSize.inline} />
                  </ActionIcon>
                </Tooltip>
              ) : null}
              <Tooltip label="Preview">
                <ActionIcon variant="subtle" aria-label="Preview" onClick={() => void router.push(`/panel/courses/preview?course_id=${id}`)}>
                  <IconEye size={iconSize.inline} />
                </ActionIcon>
              </Tooltip>
              {label && may('update') ? (
                <Button size="compact-xs" variant="light" leftSection={<IconRoute size={iconSize.inline} />} onClick={() => setPublishing(c)}>{label}</Button>
              ) : null}
              {may('copy') ? (
                <Tooltip label="Clone this course">
                  <ActionIcon variant="subtle" aria-label="Clone this course" onClick={() => setCloning(c)}>
                    <IconCopy size={iconSize.inline} />
                  </ActionIcon>
                </Tooltip>
              ) : null}
              {may('delete') ? <DeleteAction thing="course" onDelete={() => deleteCourse(c.course_id)} successText="Course deleted successfully" onDone={refresh} /> : null}
            </Group>
          );
        },
      },
    ],
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [user],
  );

  if (!may('visible')) {
    return (
      <Stack gap="md">
        <PageHeader title="COURSES" />
        <EmptyState title={noViewText} message={noEditHint} />
      </Stack>
    );
  }

  const semesterLabel = semesters.data?.find((s) => s.value === scope.semester)?.label ?? '';
  const cards = [
    ['Active Courses', counts.data?.active],
    ['Pending Courses', counts.data?.pending],
    ['Up to date', counts.data?.upToDate],
    ['Awaiting Publish', counts.data?.awaiting],
  ] as const;

  return (
    <Stack gap="md">
      <PageHeader
        title="COURSES"
        actions={
          <Group gap="sm">
            {may('update') ? (
              <Button variant="default" disabled={!scope.semester} onClick={() => scope.semester && setReordering({ id: scope.semester, label: semesterLabel })} title={scope.semester ? undefined : 'Choose a semester to reorder its courses'}>
                Reorder
              </Button>
            ) : null}
            {may('upload') ? (
              <Button variant="default" leftSection={<IconUpload size={iconSize.inline} />} onClick={() => setImporting('lessons')}>Upload Lessons</Button>
            ) : null}
            {may('add') || may('upload') ? (
              <Menu position="bottom-end">
                <Menu.Target>
                  <Button leftSection={<IconPlus size={iconSize.inline} />} rightSection={<IconChevronDown size={iconSize.inline} />}>Add New Course</Button>
                </Menu.Target>
                <Menu.Dropdown>
                  {may('add') ? <Menu.Item onClick={() => void router.push('/panel/courses/view')}>Add Single</Menu.Item> : null}
                  {may('upload') ? <Menu.Item onClick={() => setImporting('courses')}>Upload File</Menu.Item> : null}
                </Menu.Dropdown>
              </Menu>
            ) : null}
          </Group>
        }
      />
      <SectionCard>
        <Group gap="sm" align="flex-end" wrap="wrap">
          {tiedCampus ? null : (
            <SegmentedControl
              aria-label="Catalogue"
              value={institute ? 'institute' : 'college'}
              onChange={(v) => {
                setInstitute(v === 'institute');
                setScope({});
                list.setPage(1);
              }}
              data={[{ value: 'institute', label: 'Institute' }, { value: 'college', label: 'College' }]}
            />
          )}
          <ScopeSelect level="school" label="Institute" scope={{ ...scope, school }} onChange={changeScope} shown={!filter.institute && !tiedCampus} />
          <ScopeSelect level="course" scope={{ ...scope, school }} onChange={changeScope} shown={Boolean(school)} />
          <ScopeSelect level="semester" scope={{ ...scope, school }} onChange={changeScope} shown={Boolean(scope.course)} />
          <SelectField
            label="Status"
            w={180}
            value={state}
            onChange={(v) => {
              setState((v as CatalogueFilter['state']) ?? 'all');
              list.setPage(1);
            }}
            data={[{ value: 'all', label: 'All' }, { value: 'active', label: 'Active' }, { value: 'pending', label: 'Pending' }, { value: 'needs_sync', label: 'Awaiting Publish' }]}
          />
        </Group>
      </SectionCard>
      {collegeWithoutCampus ? (
        <EmptyState title="Choose a campus" message="College courses belong to one campus; pick it to see its catalogue." />
      ) : (
        <>
          <SimpleGrid cols={{ base: 2, md: 4 }} spacing="sm">
            {cards.map(([label, n]) => (
              <SectionCard key={label}>
                <Text size="xs" c="dimmed">{label}</Text>
                <Text fw={700} size="xl" aria-label={label}>{counts.isError ? '—' : n ?? '…'}</Text>
              </SectionCard>
            ))}
          </SimpleGrid>
          <PagedTable list={list} columns={columns} rowKey={(c) => String(c.course_id)} label="Courses" searchPlaceholder="Search courses" emptyTitle="No courses yet" />
        </>
      )}
      <ConfirmDialog
        opened={Boolean(publishing)}
        title={publishing ? publishLabel(courseState(publishing)) ?? 'Publish' : 'Publish'}
        message={publishQuestion}
        confirmLabel="Publish"
        busy={publishBusy}
        onConfirm={() => void publish()}
        onCancel={() => setPublishing(null)}
      />
      <CloneDialog course={cloning} onClose={() => setCloning(null)} onCloned={refresh} />
      <ReorderDialog semester={reordering} onClose={() => setReordering(null)} onSaved={refresh} />
      <CourseImporter opened={importing === 'courses'} onClose={() => setImporting(null)} filter={filter} tiedCampus={tiedCampus} onImported={refresh} />
      <SheetImporter
        opened={importing === 'lessons'}
        onClose={() => setImporting(null)}
        title="Upload Lessons (Excel)"
        template="GET /admin/coursesv2/content/excel/template"
        templateFileName="lessons_template.xlsx"
        upload={(file) => uploadSheet('POST /admin/coursesv2/content/excel', {}, file)}
        counts={[
          { key: 'leaves_imported', label: 'Leaves imported' },
          { key: 'rows_skipped', label: 'Rows skipped' },
          { key: 'failed_rows_count', label: 'Failed rows' },
          { key: 'published', label: 'Published' },
        ]}
        onImported={refresh}
      >
        <Text size="xs" c="dimmed">Each row adds one lesson under an existing section; the Course ID column routes it, so one sheet may span courses. Each course is published after the import.</Text>
      </SheetImporter>
    </Stack>
  );
}
