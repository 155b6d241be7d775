import { withLayout } from '@/layouts/withLayout';
import { EnrolmentGate } from '@/components/enrolment/EnrolmentGate';
import LibraryPage from '@/features/labs/LibraryPage';

function LearnerLibrary() {
  return (
    <EnrolmentGate>
      <LibraryPage staff={false} />
    </EnrolmentGate>
  );
}

export default withLayout(LearnerLibrary, '/app/virtual_labs');
