// The design kit: import page pieces from '@/ui'. Layout primitives (Button, Group, Stack, Grid,
// Text, Title, Menu, Tooltip…) come straight from '@mantine/core' and pick up the same theme.
export { KitProvider, type KitProviderProps } from './KitProvider';
export { theme } from './theme';
export { PageHeader, PageHeadingScope, usePageTitle, type PageHeaderProps } from './PageHeader';
export { SectionCard, type SectionCardProps } from './SectionCard';
export { DataTable, type DataColumn, type DataTableProps } from './DataTable';
export {
  CheckboxField, DateField, NumberField, PasswordField, SelectField, SwitchField, TextareaField, TextField,
} from './fields';
export {
  FormCheckboxField, FormPasswordField, FormSelectField, FormSwitchField, FormTextareaField, FormTextField,
} from './form';
export { FormDateField, FormNumberField } from './formPickers';
export { Dialog, ConfirmDialog, type DialogProps, type ConfirmDialogProps } from './Dialog';
export { TabSet, type TabItem, type TabSetProps } from './TabSet';
export { StatusBadge, ProgressBar, type Tone, type ProgressBarProps } from './indicators';
export {
  EmptyState, ErrorState, LoadingState, ScreenState, SkeletonCard, SkeletonLines, type EmptyStateProps, type ErrorStateProps,
} from './states';
export { iconSize } from './icons';
export { MenuItem } from './MenuItem';
export { StoreKitProvider } from './StoreKitProvider';
export { Markdown, openWebAddress } from './Markdown';
export { CropDialog, cropPicture, type CropDialogProps } from './CropDialog';
