import { withDefaultLayout } from '@/layouts/frames/default';
import CoursePage from '@/features/courses/public/CoursePage';

export default withDefaultLayout(CoursePage, '/course');
