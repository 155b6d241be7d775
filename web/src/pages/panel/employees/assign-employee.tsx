import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/employees/assign-employee', 'Assign employee');
