import { withLayout } from '@/layouts/withLayout';
import CertificatesPage from '@/features/staff/students/CertificatesPage';

export default withLayout(CertificatesPage, '/panel/students/generate-certificates');
