import { withLayout } from '@/layouts/withLayout';
import CompanyPage from '@/features/staff/placement-content/CompanyPage';

export default withLayout(CompanyPage, '/panel/company');
