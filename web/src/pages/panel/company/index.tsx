import { withStaffLayout } from '@/layouts/frames/staff';
import CompanyPage from '@/features/staff/placement-content/CompanyPage';

export default withStaffLayout(CompanyPage, '/panel/company');
