import type { ReactNode } from 'react';
import { SectionCard, EmptyState, ScreenState } from '@/ui';
import { IconLock, iconSize } from '@/ui/icons';
import { useAppSelector } from '@/store/hooks';
import { fullRights } from '@/features/staff/kit/permissions';
import { mayOpen, noPageAccessText } from '@/features/staff/kit/access';
import { noEditHint, noEditText, noEmployeesText, noFranchiseRightsText, noPreviewRightText, noViewText } from './kit/refusals';

function NoAccess({ message, hint }: { message: string; hint?: string }) {
  return (
    // in a window of its own (a blank-layout page) the card sits in the middle, as other whole-screen states do
    <ScreenState>
      <SectionCard>
        <EmptyState icon={<IconLock size={iconSize.state} stroke={1.5} />} title={message} {...(hint ? { message: hint } : {})} />
      </SectionCard>
    </ScreenState>
  );
}

/** Pages that have a refusal of their own keep its wording when the gate refuses them. */
const ownNotices: Readonly<Record<string, { message: string; hint?: string }>> = {
  '/panel/employees': { message: noEmployeesText },
  '/panel/employees/edit-employee': { message: noEmployeesText },
  '/panel/employees/assign-employee': { message: noEmployeesText },
  '/panel/courses': { message: noViewText, hint: noEditHint },
  '/panel/courses/view': { message: noEditText, hint: noEditHint },
  '/panel/courses/preview': { message: noPreviewRightText },
  '/panel/franchise/edit': { message: noFranchiseRightsText },
  '/panel/edit-franchise-admin': { message: noFranchiseRightsText },
};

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
  if (!mayOpen(user, route)) return <NoAccess {...(ownNotices[route] ?? { message: noPageAccessText })} />;
  return <>{children}</>;
}
