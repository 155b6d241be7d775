import { forwardRef } from 'react';
import { DateInput, type DateInputProps } from '@mantine/dates';

export const DateField = forwardRef<HTMLInputElement, DateInputProps>(function DateField(props, ref) {
  return <DateInput ref={ref} valueFormat="YYYY-MM-DD" {...props} />;
});
