import { withStaffLayout } from '@/layouts/frames/staff';
import { CategoriesPage } from '@/features/staff/catalogue/CategoriesPage';

export default withStaffLayout(CategoriesPage, '/panel/categories');
