// The week and day views of lectures. Lectures are shown, never moved: nothing is editable.
import { useMemo, useRef } from 'react';
import FullCalendar from '@fullcalendar/react';
import timeGridPlugin from '@fullcalendar/timegrid';
import type { DatesSetArg, EventClickArg } from '@fullcalendar/core';
import { Button, Group } from '@mantine/core';
import { dayEnd, firstSlot, slotDuration, slotLabelInterval, type Lecture } from '@/features/lectures/calendar';

export interface LectureCalendarProps {
  lectures: Lecture[];
  onRange: (start: Date, end: Date) => void;
  onLecture: (lecture: Lecture) => void;
}

export function LectureCalendar({ lectures, onRange, onLecture }: LectureCalendarProps) {
  const ref = useRef<FullCalendar>(null);
  const events = useMemo(
    () => lectures.map((l) => ({ id: l.id, title: l.title, start: l.start, end: l.end || undefined, extendedProps: { lecture: l } })),
    [lectures],
  );
  const api = () => ref.current?.getApi();
  return (
    <div className="lecture-calendar">
      <Group gap="xs" mb="sm">
        <Button size="xs" variant="default" onClick={() => api()?.changeView('timeGridWeek')}>Weekly View</Button>
        <Button size="xs" variant="default" onClick={() => api()?.changeView('timeGridDay')}>Daily View</Button>
        <Button size="xs" variant="light" onClick={() => api()?.today()}>Go to Today</Button>
      </Group>
      <FullCalendar
        ref={ref}
        plugins={[timeGridPlugin]}
        initialView="timeGridWeek"
        headerToolbar={{ start: 'prev,next', center: 'title', end: '' }}
        // the arrows' icon font has no name for screen readers: the buttons say what they do
        buttonIcons={false}
        buttonText={{ prev: 'Previous', next: 'Next' }}
        allDaySlot={false}
        editable={false}
        eventStartEditable={false}
        eventDurationEditable={false}
        slotMinTime={firstSlot(lectures)}
        slotMaxTime={dayEnd}
        slotDuration={slotDuration}
        slotLabelInterval={slotLabelInterval}
        height="auto"
        events={events}
        datesSet={(a: DatesSetArg) => onRange(a.start, a.end)}
        eventClick={(a: EventClickArg) => onLecture(a.event.extendedProps.lecture as Lecture)}
      />
    </div>
  );
}
