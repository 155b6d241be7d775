// The number and date pickers bound to a form, apart from the other bindings: their libraries
// (number formatting, the calendar) stay out of the pages whose forms bind neither.
import type { NumberInputProps } from '@mantine/core';
import type { DateInputProps } from '@mantine/dates';
import { DateField } from './fields/DateField';
import { NumberField } from './fields/NumberField';
import { bind } from './form';

export const FormNumberField = /* @__PURE__ */ bind<NumberInputProps>(NumberField, 'text');
export const FormDateField = /* @__PURE__ */ bind<DateInputProps>(DateField, 'date');
