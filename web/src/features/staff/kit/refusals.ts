// The staff pages' refusal texts, apart from their pages' code: the access gate of every staff
// page shows them without loading those pages.
export const noEmployeesText = 'You do not have permission to manage employees.';
export const noEditText = 'You do not have permission to edit courses.';
export const noEditHint = 'Contact an administrator if you need access.';
export const noPreviewRightText = 'You do not have permission to preview courses.';
export const noViewText = 'You do not have permission to view courses.';
export const noFranchiseRightsText = 'You do not have permission to edit franchise admins.';
