import { withLayout } from '@/layouts/withLayout';
import { CategoriesPage } from '@/features/staff/catalogue/CategoriesPage';

export default withLayout(CategoriesPage, '/panel/categories');
