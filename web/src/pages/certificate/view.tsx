import { withNoLayout } from '@/layouts/frames/none';
import CertificateViewPage from '@/features/courses/public/CertificateViewPage';

export default withNoLayout(CertificateViewPage, '/certificate/view');
