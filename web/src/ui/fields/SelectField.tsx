import { forwardRef } from 'react';
import { Select, type SelectProps } from '@mantine/core';

export const SelectField = forwardRef<HTMLInputElement, SelectProps>(function SelectField(props, ref) {
  return <Select ref={ref} allowDeselect={false} checkIconPosition="right" {...props} />;
});
