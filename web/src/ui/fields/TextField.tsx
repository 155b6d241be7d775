import { forwardRef } from 'react';
import { TextInput, type TextInputProps } from '@mantine/core';

export const TextField = forwardRef<HTMLInputElement, TextInputProps>(function TextField(props, ref) {
  return <TextInput ref={ref} {...props} />;
});
