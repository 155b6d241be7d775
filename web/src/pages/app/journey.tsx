import { withLayout } from '@/layouts/withLayout';
import JourneyPage from '@/features/courses/JourneyPage';

export default withLayout(JourneyPage, '/app/journey');
