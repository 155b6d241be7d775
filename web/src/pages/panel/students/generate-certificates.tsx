import { withStaffLayout } from '@/layouts/frames/staff';
import CertificatesPage from '@/features/staff/students/CertificatesPage';

export default withStaffLayout(CertificatesPage, '/panel/students/generate-certificates');
