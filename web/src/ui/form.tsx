import type { ComponentType, Ref } from 'react';
import { useController, type FieldPath, type FieldValues, type UseControllerProps } from 'react-hook-form';
import type {
  CheckboxProps, PasswordInputProps, SelectProps, SwitchProps, TextareaProps, TextInputProps,
} from '@mantine/core';
import {
  CheckboxField, PasswordField, SelectField, SwitchField, TextareaField, TextField,
} from './fields';

// The kit's fields bound to a React Hook Form `control`: the form's value, its validation message as
// the field's error, and the field's element registered so `setFocus` and focus-on-error work.
// The bindings are marked pure and the number and date pickers bound in modules of their own, so
// a page's bundle keeps only the pickers some form of it binds.

type Bound<P, T extends FieldValues, N extends FieldPath<T>> = UseControllerProps<T, N> &
  Omit<P, 'name' | 'value' | 'defaultValue' | 'onChange' | 'onBlur' | 'error' | 'checked'> & { error?: string };

interface FieldLike {
  value?: unknown;
  checked?: boolean;
  onChange?: unknown;
  onBlur?: unknown;
  name?: string;
  error?: unknown;
  ref?: Ref<HTMLInputElement | HTMLTextAreaElement>;
}

type Kind = 'text' | 'select' | 'check' | 'date';

export function bind<P extends object>(Field: ComponentType<P>, kind: Kind) {
  return function BoundField<T extends FieldValues, N extends FieldPath<T>>(props: Bound<P, T, N>) {
    const { control, name, rules, shouldUnregister, defaultValue, disabled, error, ...rest } = props as Bound<P, T, N> &
      UseControllerProps<T, N>;
    const { field, fieldState } = useController({ control, name, rules, shouldUnregister, defaultValue, disabled });
    const shown = error ?? fieldState.error?.message;
    const common: FieldLike = { name: field.name, onBlur: field.onBlur, error: shown, ref: field.ref };
    let own: FieldLike;
    switch (kind) {
      case 'check':
        own = { checked: Boolean(field.value), onChange: (e: { currentTarget: { checked: boolean } }) => field.onChange(e.currentTarget.checked) };
        break;
      case 'text':
        own = { value: field.value ?? '', onChange: field.onChange };
        break;
      default:
        // Select and date pickers hand over the value itself.
        own = { value: field.value ?? null, onChange: field.onChange };
    }
    const all = { ...rest, ...common, ...own, disabled: field.disabled } as unknown as P;
    return <Field {...all} />;
  };
}

export const FormTextField = /* @__PURE__ */ bind<TextInputProps>(TextField, 'text');
export const FormPasswordField = /* @__PURE__ */ bind<PasswordInputProps>(PasswordField, 'text');
export const FormTextareaField = /* @__PURE__ */ bind<TextareaProps>(TextareaField, 'text');
export const FormSelectField = /* @__PURE__ */ bind<SelectProps>(SelectField, 'select');
export const FormCheckboxField = /* @__PURE__ */ bind<CheckboxProps>(CheckboxField, 'check');
export const FormSwitchField = /* @__PURE__ */ bind<SwitchProps>(SwitchField, 'check');
