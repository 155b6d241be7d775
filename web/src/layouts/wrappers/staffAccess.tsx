import type { PageWrapper } from '../pageLayout';
import { StaffPageAccess } from '@/features/staff/StaffOnly';

/** Every staff route: a page the user may not open never mounts. */
export const staffAccess: PageWrapper = {
  kind: 'staffAccess',
  wrap: (inner, route) => <StaffPageAccess route={route}>{inner}</StaffPageAccess>,
};
