import { withLayout } from '@/layouts/withLayout';
import { NewsletterPage } from '@/features/staff/organisation/NewsletterPage';

export default withLayout(NewsletterPage, '/panel/newsletter');
