// The instructor's attendance board: a month of lectures with their marking state, the chosen
// day's lectures, marking one of them, and the copies and marks kept on this computer.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Alert, Button, Group, Stack, Text } from '@mantine/core';
import { PageHeader, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { IconChevronLeft, IconChevronRight, iconSize } from '@/ui/icons';
import { useOnline } from '@/lib/cache/useOnline';
import { dayText, type Lecture } from '@/features/lectures/calendar';
import { boardState, boardStateText, boardStateTone, serverCounts, type BoardState } from '@/features/lectures/board';
import { LectureDetails, MonthGrid, longDay, monthStart, timeRange, useLectures } from '@/features/lectures';
import { useStaffUser } from '../organisation/common';
import { MarkingPanel } from './MarkingPanel';
import { HowOfflineWorks, SaveOnDeviceDialog, copyMaxAgeMs, useSaveCopies } from './SaveOnDevice';
import { StuckMarks } from './StuckMarks';
import { useLocalMarks, useSavedCopies } from './useBoardStore';

const stateColour: Record<BoardState, string> = { marked: 'green', waiting: 'orange', queued: 'blue', failed: 'red', unmarked: 'gray' };
const neverDownloadedText = 'This day was never downloaded, so its lectures are not available offline. Reconnect to see them.';

export default function AttendanceBoardPage() {
  usePageTitle('Attendance');
  const user = useStaffUser();
  const userId = Number(user.user_id ?? 0);
  const online = useOnline();
  const [month, setMonth] = useState(() => monthStart(new Date()));
  const [day, setDay] = useState(() => new Date());
  const [marking, setMarking] = useState<Lecture | null>(null);
  const [details, setDetails] = useState<Lecture | null>(null);
  const [dialog, setDialog] = useState<'save' | 'how' | null>(null);
  const scope = useMemo(() => (userId > 0 ? { instructor_id: userId } : null), [userId]);
  const calendar = useLectures(scope);
  const { onRange, reload } = calendar;
  useEffect(() => onRange(month, new Date(month.getFullYear(), month.getMonth() + 1, 1)), [month, onRange]);
  // back online, the month is read from the server again
  const wasOnline = useRef(online);
  useEffect(() => {
    if (online && !wasOnline.current) reload();
    wasOnline.current = online;
  }, [online, reload]);
  const local = useLocalMarks(userId);
  const lectures = calendar.lectures;
  const storedAt = useSavedCopies(lectures);
  const { save, progress } = useSaveCopies();
  const stateOf = (l: Lecture) => boardState(l, local.summaries[l.id], local.uploading);
  const dayLectures = lectures.filter((l) => dayText(new Date(l.start)) === dayText(day)).sort((a, b) => a.start.localeCompare(b.start));
  const dayMissing = dayLectures.filter((l) => storedAt[l.id] === undefined);
  const monthText = month.toLocaleDateString('en-US', { month: 'long', year: 'numeric' });
  const shift = (n: number) => setMonth((m) => new Date(m.getFullYear(), m.getMonth() + n, 1));

  const badge = (l: Lecture) => {
    const s = stateOf(l);
    const counts = s === 'marked' ? serverCounts(l) : null;
    return <StatusBadge tone={boardStateTone[s]}>{counts ? `${boardStateText[s]} · P ${counts.present} · A ${counts.absent}` : boardStateText[s]}</StatusBadge>;
  };

  return (
    <section className="attendance-board-page">
      <PageHeader
        title="Attendance"
        actions={
          <Group gap="xs">
            <Button variant="default" onClick={() => setDialog('how')}>How offline attendance works</Button>
            <Button onClick={() => setDialog('save')}>Save on this device</Button>
          </Group>
        }
      />
      <Stack gap="md">
        <Text size="sm" c={online ? 'dimmed' : 'orange'} role="status">{online ? 'Showing live data from the server' : 'Showing the copy saved on this device'}</Text>
        {calendar.error && online ? <Alert color="red" title={calendar.error} /> : null}
        <SectionCard
          title={monthText}
          actions={
            <Group gap="xs">
              <Button size="xs" variant="default" aria-label="Previous month" onClick={() => shift(-1)}><IconChevronLeft size={iconSize.inline} /></Button>
              <Button size="xs" variant="default" onClick={() => { setMonth(monthStart(new Date())); setDay(new Date()); }}>Today</Button>
              <Button size="xs" variant="default" aria-label="Next month" onClick={() => shift(1)}><IconChevronRight size={iconSize.inline} /></Button>
            </Group>
          }
        >
          <MonthGrid month={month} lectures={lectures} selected={day} onDay={setDay} colourOf={(l) => stateColour[stateOf(l)]} />
        </SectionCard>
        <SectionCard
          title={`Lectures for ${longDay(day)}`}
          actions={
            dayLectures.length ? (
              <Button size="xs" variant="light" loading={progress !== null} disabled={!online} onClick={() => save(dayMissing.length === dayLectures.length ? dayLectures : dayMissing)}>
                {dayMissing.length === dayLectures.length ? 'Save day offline' : dayMissing.length ? `Download missing (${dayMissing.length})` : 'Update saved data'}
              </Button>
            ) : null
          }
        >
          {!online && calendar.error ? (
            <Text size="sm" c="orange">{neverDownloadedText}</Text>
          ) : dayLectures.length === 0 ? (
            <Text size="sm" c="dimmed">No lectures on this day.</Text>
          ) : (
            <Stack gap="xs">
              {dayLectures.map((l) => {
                const saved = storedAt[l.id];
                return (
                  <Stack key={l.id} gap={4} p="sm" role="group" aria-label={l.title} style={{ border: '1px solid var(--mantine-color-default-border)', borderRadius: 'var(--mantine-radius-sm)' }}>
                    <Group justify="space-between" wrap="nowrap">
                      <Stack gap={0}>
                        <Text fw={600}>{l.title}</Text>
                        <Text size="xs" c="dimmed">{[timeRange(l), l.division_name, l.branch_name].filter(Boolean).join(' · ')}</Text>
                      </Stack>
                      {badge(l)}
                    </Group>
                    {saved !== undefined && Date.now() - saved > copyMaxAgeMs ? <Text size="xs" c="orange">This copy is over a day old — Update to refresh it</Text> : null}
                    <Group gap="xs">
                      <Button size="xs" onClick={() => setMarking(l)}>Mark</Button>
                      <Button size="xs" variant="default" onClick={() => setDetails(l)}>Details</Button>
                      <Button size="xs" variant="light" disabled={!online} onClick={() => save([l])}>{saved === undefined ? 'Save for offline' : 'Update saved data'}</Button>
                    </Group>
                  </Stack>
                );
              })}
            </Stack>
          )}
        </SectionCard>
        {marking ? <MarkingPanel key={marking.id} lecture={marking} userId={userId} onClose={() => setMarking(null)} /> : null}
        <StuckMarks userId={userId} version={local.version} />
      </Stack>
      {details ? <LectureDetails lecture={details} onClose={() => setDetails(null)} /> : null}
      {dialog === 'save' ? <SaveOnDeviceDialog lecture={marking} range={lectures} rangeText={monthText} storedAt={storedAt} onClose={() => setDialog(null)} /> : null}
      {dialog === 'how' ? <HowOfflineWorks onClose={() => setDialog(null)} /> : null}
    </section>
  );
}
