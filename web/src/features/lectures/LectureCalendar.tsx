// The week and day views carry the calendar library: it loads once a timetable shows them.
import dynamic from 'next/dynamic';
import { LoadingState } from '@/ui';

export type { LectureCalendarProps } from './LectureCalendarView';

export const LectureCalendar = dynamic(() => import('./LectureCalendarView').then((m) => m.LectureCalendar), {
  ssr: false,
  loading: () => <LoadingState label="Loading calendar" />,
});
