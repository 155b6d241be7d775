import { forwardRef } from 'react';
import { PasswordInput, type PasswordInputProps } from '@mantine/core';

export const PasswordField = forwardRef<HTMLInputElement, PasswordInputProps>(function PasswordField(props, ref) {
  return <PasswordInput ref={ref} {...props} />;
});
