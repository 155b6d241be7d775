// Dates on the online-test pages: "5 Mar 2025 9:05am", in the computer's time zone.
import dayjs from 'dayjs';

/** A date of the test list's schedule: "18 Dec 2026, 1:04 am"; "" when the value is not a date. */
export function formatScheduleDate(value: string): string {
  const d = value ? dayjs(value) : null;
  return d?.isValid() ? d.locale('en').format('D MMM YYYY, h:mm a') : '';
}

/** The date in the pages' form, or "" when the value is not a date. */
export function formatTestDate(value: string | number | Date): string {
  if (value === '' || value === null || value === undefined) return '';
  const d = dayjs(value);
  return d.isValid() ? d.locale('en').format('D MMM YYYY h:mma') : '';
}
