import { forwardRef } from 'react';
import { Checkbox, type CheckboxProps } from '@mantine/core';

export const CheckboxField = forwardRef<HTMLInputElement, CheckboxProps>(function CheckboxField(props, ref) {
  return <Checkbox ref={ref} {...props} />;
});
