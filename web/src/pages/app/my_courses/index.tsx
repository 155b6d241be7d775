import { withLearnerLayout } from '@/layouts/frames/learner';
import SubjectListPage from '@/features/courses/SubjectListPage';

export default withLearnerLayout(SubjectListPage, '/app/my_courses');
