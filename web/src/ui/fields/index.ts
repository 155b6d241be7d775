// The kit's fields, one module each, so a page loads only the controls it uses. Every field takes
// `label` (tied to its control), `description`, `error` (shown under the field and announced) and
// `required` (asterisk); each module sets the kit's defaults for its control.

export { TextField } from './TextField';
export { PasswordField } from './PasswordField';
export { TextareaField } from './TextareaField';
export { NumberField } from './NumberField';
export { SelectField } from './SelectField';
export { CheckboxField } from './CheckboxField';
export { SwitchField } from './SwitchField';
export { DateField } from './DateField';
