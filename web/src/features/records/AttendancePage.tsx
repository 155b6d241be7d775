import { useEffect, useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Alert, Button, Card, Group, SimpleGrid, Stack, Text } from '@mantine/core';
import { Dialog, EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { IconCalendar, IconChevronLeft, IconChevronRight, iconSize } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';
import { attendancePercent, attendanceTone, cardsFreshMs, fetchAttendanceCards, lectureMark, percentText, visibleLectures, type Mark } from '@/features/lectures/attendance';
import { dayText, type Lecture } from '@/features/lectures/calendar';
import { LectureDetails, MonthGrid, SemesterPicker, longDay, monthStart, timeRange, useLectures } from '@/features/lectures';
import { useSemesters } from './useSemesters';

const toneColour = { green: 'green', yellow: 'yellow', red: 'red' } as const;
const markColour: Record<Mark, string> = { present: 'green', absent: 'red', none: 'orange' };

function SummaryCard({ label, value, percent }: { label: string; value: string; percent?: number }) {
  const tone = percent === undefined ? undefined : attendanceTone(percent);
  return (
    <Card withBorder padding="md" radius="md" data-tone={tone} aria-label={label}>
      <Text size="sm" c="dimmed">{label}</Text>
      <Text fz="xl" fw={700} c={tone ? toneColour[tone] : undefined}>{value}</Text>
    </Card>
  );
}

function Cards({ semester }: { semester: string }) {
  const q = useQuery({ queryKey: ['attendance-cards', semester], queryFn: () => fetchAttendanceCards(semester), staleTime: cardsFreshMs });
  if (q.isLoading) return <LoadingState />;
  if (q.isError) return <ErrorState message={errorText(q.error)} onRetry={() => q.refetch()} />;
  const c = q.data!;
  const total = attendancePercent(c.total_present, c.total_lectures);
  const month = attendancePercent(c.month_present, c.month_lectures);
  return (
    <SimpleGrid cols={{ base: 1, sm: 2, lg: 4 }}>
      <SummaryCard label="Total Attendance" value={percentText(total)} percent={total} />
      <SummaryCard label="Lectures Attended" value={`${c.total_present} / ${c.total_lectures}`} />
      <SummaryCard label="This Month Attendance" value={percentText(month)} percent={month} />
      <SummaryCard label="Lectures This Month" value={`${c.month_present} / ${c.month_lectures}`} />
    </SimpleGrid>
  );
}

const markLabel: Record<Mark, string | null> = { present: 'Present', absent: 'Absent', none: null };

function DayDialog({ day, lectures, onClose }: { day: Date; lectures: Lecture[]; onClose: () => void }) {
  const [open, setOpen] = useState<Lecture | null>(null);
  if (open) {
    const mark = lectureMark(open);
    return (
      <LectureDetails lecture={open} title={`Lecture Details: ${open.title}`} onClose={() => setOpen(null)}>
        {markLabel[mark] ? <StatusBadge tone={mark === 'present' ? 'success' : 'danger'}>{markLabel[mark]}</StatusBadge> : null}
      </LectureDetails>
    );
  }
  return (
    <Dialog opened onClose={onClose} title={`Lectures for ${longDay(day)}`} actions={<Button onClick={onClose}>Close</Button>}>
      {lectures.length === 0 ? (
        <Text>Data is not available for this day.</Text>
      ) : (
        <Stack gap="xs">
          {lectures.map((l) => (
            <Button key={l.id} variant="light" color={markColour[lectureMark(l)]} justify="space-between" onClick={() => setOpen(l)} rightSection={<Text size="xs">{timeRange(l)}</Text>}>
              {l.title}
            </Button>
          ))}
        </Stack>
      )}
    </Dialog>
  );
}

export default function AttendancePage() {
  usePageTitle('Attendance Calendar');
  const { query, semesters, semester, setSemester } = useSemesters();
  const [month, setMonth] = useState(() => monthStart(new Date()));
  const [day, setDay] = useState<Date | null>(null);
  const scope = useMemo(() => (semester ? { subcategory_id: semester } : null), [semester]);
  const calendar = useLectures(scope);
  const { onRange } = calendar;
  useEffect(() => onRange(month, new Date(month.getFullYear(), month.getMonth() + 1, 1)), [month, onRange]);
  const lectures = useMemo(() => visibleLectures(calendar.lectures), [calendar.lectures]);
  const thisMonth = monthStart(new Date()).getTime() === month.getTime();
  const shift = (n: number) => setMonth((m) => new Date(m.getFullYear(), m.getMonth() + n, 1));

  let body;
  if (query.isLoading) body = <LoadingState />;
  else if (query.isError) body = <ErrorState message={errorText(query.error)} onRetry={() => query.refetch()} />;
  else if (!semester) body = <EmptyState icon={<IconCalendar size={iconSize.state} stroke={1.5} />} title="No semesters yet" />;
  else
    body = (
      <Stack gap="md">
        {semesters.length > 1 ? <SemesterPicker semesters={semesters} value={semester} onChange={setSemester} /> : null}
        <Cards semester={semester} />
        {calendar.error ? <Alert color="red" title={calendar.error} /> : null}
        <SectionCard
          title={month.toLocaleDateString('en-US', { month: 'long', year: 'numeric' })}
          actions={
            <Group gap="xs">
              <Button size="xs" variant="default" aria-label="Previous month" onClick={() => shift(-1)}><IconChevronLeft size={iconSize.inline} /></Button>
              <Button size="xs" variant="default" onClick={() => setMonth(monthStart(new Date()))}>Today</Button>
              <Button size="xs" variant="default" aria-label="Next month" disabled={thisMonth} onClick={() => shift(1)}><IconChevronRight size={iconSize.inline} /></Button>
            </Group>
          }
        >
          <MonthGrid month={month} lectures={lectures} onDay={setDay} colourOf={(l) => markColour[lectureMark(l)]} />
        </SectionCard>
      </Stack>
    );

  return (
    <section className="attendance-page">
      <PageHeader title="Attendance Calendar" />
      {body}
      {day ? <DayDialog day={day} lectures={lectures.filter((l) => dayText(new Date(l.start)) === dayText(day))} onClose={() => setDay(null)} /> : null}
    </section>
  );
}
