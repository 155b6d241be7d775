import { EmptyState } from '@/ui';

export function ResumesTab() {
  return <EmptyState title="Resumes" />;
}

export default ResumesTab;
