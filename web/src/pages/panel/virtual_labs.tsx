import { withLayout } from '@/layouts/withLayout';
import LibraryPage from '@/features/labs/LibraryPage';

const StaffLibrary = () => <LibraryPage staff />;

export default withLayout(StaffLibrary, '/panel/virtual_labs');
