// The Tests tab of the placement report.
import { EmptyState } from '@/ui';

export function TestsTab() {
  return <EmptyState title="Preparation tests" />;
}
