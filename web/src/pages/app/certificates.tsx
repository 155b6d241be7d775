import { withLayout } from '@/layouts/withLayout';
import CertificatesPage from '@/features/courses/public/CertificatesPage';

export default withLayout(CertificatesPage, '/app/certificates');
