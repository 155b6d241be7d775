import { withLayout } from '@/layouts/withLayout';
import { DsaPage } from '@/features/staff/catalogue/DsaPage';

export default withLayout(DsaPage, '/panel/dsa');
