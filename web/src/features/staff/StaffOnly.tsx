import type { ReactNode } from 'react';
import { SectionCard, EmptyState } from '@/ui';
import { IconLock, iconSize } from '@/ui/icons';
import { useAppSelector } from '@/store/hooks';
import { fullRights } from '@/lib/staff/permissions';
import { mayOpen, noPageAccessText } from '@/lib/staff/access';

function NoAccess({ message }: { message: string }) {
  return (
    <SectionCard>
      <EmptyState icon={<IconLock size={iconSize.state} stroke={1.5} />} title={message} />
    </SectionCard>
  );
}

/**
 * Renders its page only for roles 1 and 8; others see `message` and the page (and its requests)
 * never mounts. The server still checks every call.
 */
export function FullRightsOnly({ message, children }: { message: string; children: ReactNode }) {
  const user = useAppSelector((s) => s.userData);
  if (!fullRights(user)) return <NoAccess message={message} />;
  return <>{children}</>;
}

/** Every staff route goes through this: a page the user may not open never mounts. */
export function StaffPageAccess({ route, children }: { route: string; children: ReactNode }) {
  const user = useAppSelector((s) => s.userData);
  if (!mayOpen(user, route)) return <NoAccess message={noPageAccessText} />;
  return <>{children}</>;
}
