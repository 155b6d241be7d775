import { withStaffLayout } from '@/layouts/frames/staff';
import LibraryPage from '@/features/labs/LibraryPage';

const StaffLibrary = () => <LibraryPage staff />;

export default withStaffLayout(StaffLibrary, '/panel/virtual_labs');
