import { withLearnerLayout } from '@/layouts/frames/learner';
import { EnrolmentGate } from '@/components/enrolment/EnrolmentGate';
import LibraryPage from '@/features/labs/LibraryPage';

function LearnerLibrary() {
  return (
    <EnrolmentGate>
      <LibraryPage staff={false} />
    </EnrolmentGate>
  );
}

export default withLearnerLayout(LearnerLibrary, '/app/virtual_labs');
