import { withStaffLayout } from '@/layouts/frames/staff';
import { needsInternet } from '@/layouts/wrappers/needsInternet';
import { DsaPage } from '@/features/staff/catalogue/DsaPage';

export default withStaffLayout(DsaPage, '/panel/dsa', needsInternet);
