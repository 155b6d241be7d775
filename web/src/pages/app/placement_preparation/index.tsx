import { withLayout } from '@/layouts/withLayout';
import CataloguePage from '@/features/placement/CataloguePage';

export default withLayout(CataloguePage, '/app/placement_preparation');
