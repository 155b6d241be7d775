import { forwardRef } from 'react';
import { NumberInput, type NumberInputProps } from '@mantine/core';

export const NumberField = forwardRef<HTMLInputElement, NumberInputProps>(function NumberField(props, ref) {
  return <NumberInput ref={ref} {...props} />;
});
