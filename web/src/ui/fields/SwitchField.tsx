import { forwardRef } from 'react';
import { Switch, type SwitchProps } from '@mantine/core';

export const SwitchField = forwardRef<HTMLInputElement, SwitchProps>(function SwitchField(props, ref) {
  return <Switch ref={ref} {...props} />;
});
