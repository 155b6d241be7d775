// A lecture's details in a dialog: what, who, when.
import type { ReactNode } from 'react';
import { Button, Stack, Text } from '@mantine/core';
import { Dialog } from '@/ui';
import type { Lecture } from '@/features/lectures/calendar';

const timeOf = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? '' : d.toLocaleTimeString('en-US', { hour: '2-digit', minute: '2-digit' });
};

export const lectureDay = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? '' : d.toLocaleDateString('en-US', { weekday: 'long', month: 'short', day: 'numeric', year: 'numeric' });
};

export const timeRange = (l: Lecture) => [timeOf(l.start), timeOf(l.end)].filter(Boolean).join(' – ');

export function LectureDetails({ lecture, title, onClose, children }: { lecture: Lecture; title?: string; onClose: () => void; children?: ReactNode }) {
  const row = (label: string, value: string | null) => (value ? <Text size="sm"><Text span fw={600}>{label}: </Text>{value}</Text> : null);
  return (
    <Dialog opened onClose={onClose} title={title ?? lecture.title} actions={<Button onClick={onClose}>Close</Button>}>
      <Stack gap={6}>
        {row('Date', lectureDay(lecture.start))}
        {row('Time', timeRange(lecture))}
        {row('Instructor', lecture.instructor)}
        {row('Semester', lecture.subject_name)}
        {row('Division', lecture.division_name)}
        {row('Description', lecture.description)}
        {children}
      </Stack>
    </Dialog>
  );
}
