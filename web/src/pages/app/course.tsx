import { withLayout } from '@/layouts/withLayout';
import CourseLandingPage from '@/features/courses/public/CourseLandingPage';

export default withLayout(CourseLandingPage, '/app/course');
