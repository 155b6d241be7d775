import { withLayout } from '@/layouts/withLayout';
import CoursePage from '@/features/courses/public/CoursePage';

export default withLayout(CoursePage, '/course');
