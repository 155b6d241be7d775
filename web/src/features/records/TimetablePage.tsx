import { useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { Alert, Button, Group, Stack } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconCalendar, IconPlus, iconSize } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';
import type { Lecture } from '@/features/lectures/calendar';
import { LectureCalendar, LectureDetails, SemesterPicker, useLectures } from '@/features/lectures';
import { useSemesters } from './useSemesters';

export default function TimetablePage() {
  usePageTitle('Timetable');
  const { query, semesters, semester, setSemester } = useSemesters();
  const scope = useMemo(() => (semester ? { sub_cat_id: semester } : null), [semester]);
  const calendar = useLectures(scope);
  const [open, setOpen] = useState<Lecture | null>(null);

  let body;
  if (query.isLoading) body = <LoadingState />;
  else if (query.isError) body = <ErrorState message={errorText(query.error)} onRetry={() => query.refetch()} />;
  else if (!semesters.length) body = <EmptyState icon={<IconCalendar size={iconSize.state} stroke={1.5} />} title="No semesters yet" />;
  else
    body = (
      <Stack gap="md">
        <SemesterPicker semesters={semesters} value={semester} onChange={setSemester} />
        {calendar.error ? <Alert color="red" title={calendar.error} /> : null}
        <SectionCard>
          <LectureCalendar lectures={calendar.lectures} onRange={calendar.onRange} onLecture={setOpen} />
        </SectionCard>
      </Stack>
    );

  return (
    <section className="timetable-page">
      <PageHeader
        title="Timetable"
        actions={
          <Group>
            <Button component={Link} href="/app/timetable/leave" leftSection={<IconPlus size={iconSize.inline} />}>Add Leave</Button>
          </Group>
        }
      />
      {body}
      {open ? <LectureDetails lecture={open} onClose={() => setOpen(null)} /> : null}
    </section>
  );
}
