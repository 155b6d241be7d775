// Pieces shared by the public course pages.
import type { ReactNode } from 'react';
import { EmptyState, SectionCard } from '@/ui';

export const unexpectedText = 'An unexpected error occurred. Please reload the page.';

/** The first value of a query parameter, or '' when absent. */
export const param = (v: string | string[] | undefined): string => (Array.isArray(v) ? v[0] ?? '' : v ?? '');

/** A page-wide message in a card. */
export function PageNotice({ icon, title, message, action }: { icon: ReactNode; title: string; message?: ReactNode; action?: ReactNode }) {
  return (
    <SectionCard maw={640} mx="auto" my="xl" className="page-notice">
      <EmptyState titleOrder={1} icon={icon} title={title} message={message} action={action} />
    </SectionCard>
  );
}
