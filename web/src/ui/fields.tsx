import { forwardRef } from 'react';
import {
  Checkbox, NumberInput, PasswordInput, Select, Switch, Textarea, TextInput,
  type CheckboxProps, type NumberInputProps, type PasswordInputProps, type SelectProps, type SwitchProps,
  type TextareaProps, type TextInputProps,
} from '@mantine/core';
import { DateInput, type DateInputProps } from '@mantine/dates';

// Every field takes `label` (tied to its control), `description`, `error` (shown under the field and
// announced) and `required` (asterisk). These set the kit's defaults in one place.

export const TextField = forwardRef<HTMLInputElement, TextInputProps>(function TextField(props, ref) {
  return <TextInput ref={ref} {...props} />;
});

export const PasswordField = forwardRef<HTMLInputElement, PasswordInputProps>(function PasswordField(props, ref) {
  return <PasswordInput ref={ref} {...props} />;
});

export const TextareaField = forwardRef<HTMLTextAreaElement, TextareaProps>(function TextareaField(props, ref) {
  return <Textarea ref={ref} autosize minRows={3} maxRows={12} {...props} />;
});

export const NumberField = forwardRef<HTMLInputElement, NumberInputProps>(function NumberField(props, ref) {
  return <NumberInput ref={ref} {...props} />;
});

export const SelectField = forwardRef<HTMLInputElement, SelectProps>(function SelectField(props, ref) {
  return <Select ref={ref} allowDeselect={false} checkIconPosition="right" {...props} />;
});

export const CheckboxField = forwardRef<HTMLInputElement, CheckboxProps>(function CheckboxField(props, ref) {
  return <Checkbox ref={ref} {...props} />;
});

export const SwitchField = forwardRef<HTMLInputElement, SwitchProps>(function SwitchField(props, ref) {
  return <Switch ref={ref} {...props} />;
});

export const DateField = forwardRef<HTMLInputElement, DateInputProps>(function DateField(props, ref) {
  return <DateInput ref={ref} valueFormat="YYYY-MM-DD" {...props} />;
});
