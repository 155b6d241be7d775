import { withLayout } from '@/layouts/withLayout';
import CertificateViewPage from '@/features/courses/public/CertificateViewPage';

export default withLayout(CertificateViewPage, '/certificate/view');
