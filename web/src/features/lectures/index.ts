// Lecture calendar pieces shared by the learner and staff timetable and attendance pages.
export { useLectures, timetableErrorText, type LectureRange } from './useLectures';
export { LectureCalendar, type LectureCalendarProps } from './LectureCalendar';
export { LectureDetails, lectureDay, timeRange } from './LectureDetails';
export { SemesterPicker } from './SemesterPicker';
