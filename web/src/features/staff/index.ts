// The staff page kit: components here, the generic rules and calls in kit/ ('@/features/staff/kit').
export { PagedTable, seesAllInstitutes, useStaffScope, type PagedTableProps } from './PagedTable';
export { StatusSwitch, DeleteAction, ConfirmedAction, statusFailedText } from './rowActions';
export { PermissionEditor } from './PermissionEditor';
export { ScopePickers, ScopeSelect } from './ScopePickers';
export { FullRightsOnly, StaffPageAccess } from './StaffOnly';
export { SheetImporter, type SheetImporterProps, type SheetImportCount } from './SheetImporter';
export { SortableList, type SortableListProps } from './SortableList';
