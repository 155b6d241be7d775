import { withStaffLayout } from '@/layouts/frames/staff';
import { NewsletterPage } from '@/features/staff/organisation/NewsletterPage';

export default withStaffLayout(NewsletterPage, '/panel/newsletter');
