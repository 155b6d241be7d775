import dynamic from 'next/dynamic';
import { EnrolmentGate } from '@/components/enrolment/EnrolmentGate';
import { withBlankLayout } from '@/layouts/frames/blank';

// The editor and the database engine exist only in the browser.
const SqlLabPage = dynamic(() => import('@/features/sqllab/SqlLabPage'), { ssr: false });

function SqlLab() {
  return (
    <EnrolmentGate>
      <SqlLabPage />
    </EnrolmentGate>
  );
}

export default withBlankLayout(SqlLab, '/virtual_labs/sql');
