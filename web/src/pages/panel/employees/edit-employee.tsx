import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/employees/edit-employee', 'Edit employee');
