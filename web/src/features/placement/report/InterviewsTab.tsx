import { EmptyState } from '@/ui';

export function InterviewsTab() {
  return <EmptyState title="AI interview" />;
}

export default InterviewsTab;
