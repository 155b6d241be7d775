import { withLearnerLayout } from '@/layouts/frames/learner';
import CertificatesPage from '@/features/courses/public/CertificatesPage';

export default withLearnerLayout(CertificatesPage, '/app/certificates');
