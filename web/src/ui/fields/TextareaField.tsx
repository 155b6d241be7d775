import { forwardRef } from 'react';
import { Textarea, type TextareaProps } from '@mantine/core';

export const TextareaField = forwardRef<HTMLTextAreaElement, TextareaProps>(function TextareaField(props, ref) {
  return <Textarea ref={ref} autosize minRows={3} maxRows={12} {...props} />;
});
