// Dates on the online-test pages: "5 Mar 2025 9:05am", in the computer's time zone.
import dayjs from 'dayjs';

/** The date in the pages' form, or "" when the value is not a date. */
export function formatTestDate(value: string | number | Date): string {
  if (value === '' || value === null || value === undefined) return '';
  const d = dayjs(value);
  return d.isValid() ? d.locale('en').format('D MMM YYYY h:mma') : '';
}
