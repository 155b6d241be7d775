import { useEffect, useMemo, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Alert, Button, Card, Group, SimpleGrid, Stack, Text, UnstyledButton } from '@mantine/core';
import { Dialog, EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { IconCalendar, IconChevronLeft, IconChevronRight, iconSize } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';
import { attendancePercent, attendanceTone, cardsFreshMs, fetchAttendanceCards, lectureMark, percentText, visibleLectures, type Mark } from '@/lib/lectures/attendance';
import { dayText, type Lecture } from '@/lib/lectures/calendar';
import { LectureDetails, SemesterPicker, timeRange, useLectures } from '@/features/lectures';
import { useSemesters } from './useSemesters';

const toneColour = { green: 'green', yellow: 'yellow', red: 'red' } as const;
const markColour: Record<Mark, string> = { present: 'green', absent: 'red', none: 'orange' };
const weekDays = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const shownPerDay = 3;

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

const monthStart = (d: Date) => new Date(d.getFullYear(), d.getMonth(), 1);
const longDay = (d: Date) => d.toLocaleDateString('en-US', { month: 'long', day: 'numeric', year: 'numeric' });

function MonthGrid({ month, lectures, onDay }: { month: Date; lectures: Lecture[]; onDay: (day: Date) => void }) {
  const today = dayText(new Date());
  const byDay = useMemo(() => {
    const m = new Map<string, Lecture[]>();
    for (const l of lectures) {
      const d = new Date(l.start);
      if (Number.isNaN(d.getTime())) continue;
      const k = dayText(d);
      m.set(k, [...(m.get(k) ?? []), l]);
    }
    for (const list of m.values()) list.sort((a, b) => a.start.localeCompare(b.start));
    return m;
  }, [lectures]);
  const first = monthStart(month);
  const days = new Date(first.getFullYear(), first.getMonth() + 1, 0).getDate();
  const cells: (Date | null)[] = [...Array(first.getDay()).fill(null), ...Array.from({ length: days }, (_, i) => new Date(first.getFullYear(), first.getMonth(), i + 1))];
  return (
    <div role="grid" aria-label={month.toLocaleDateString('en-US', { month: 'long', year: 'numeric' })}>
      <SimpleGrid cols={7} spacing={4} role="row">
        {weekDays.map((w, i) => (
          <Text key={w} role="columnheader" ta="center" fw={600} size="sm" c={i === 0 ? 'red' : undefined}>{w}</Text>
        ))}
      </SimpleGrid>
      <SimpleGrid cols={7} spacing={4} mt={4}>
        {cells.map((d, i) => {
          if (!d) return <div key={`blank-${i}`} />;
          const key = dayText(d);
          const list = byDay.get(key) ?? [];
          const isToday = key === today;
          return (
            <UnstyledButton
              key={key}
              role="gridcell"
              aria-label={longDay(d)}
              aria-current={isToday ? 'date' : undefined}
              onClick={() => onDay(d)}
              style={{ border: `1px solid var(--mantine-color-${isToday ? 'blue-5' : 'default-border'})`, borderRadius: 'var(--mantine-radius-sm)', minHeight: 84, padding: 6 }}
            >
              <Text size="sm" fw={isToday ? 700 : 500} c={d.getDay() === 0 ? 'red' : undefined}>{d.getDate()}</Text>
              <Stack gap={2}>
                {list.slice(0, shownPerDay).map((l) => (
                  <Text key={l.id} size="xs" truncate c={markColour[lectureMark(l)]}>{l.title}</Text>
                ))}
                {list.length > shownPerDay ? <Text size="xs" c="dimmed">{`+${list.length - shownPerDay} more`}</Text> : null}
              </Stack>
            </UnstyledButton>
          );
        })}
      </SimpleGrid>
    </div>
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
          <MonthGrid month={month} lectures={lectures} onDay={setDay} />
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
