import { frameWith, type Frame } from '../pageLayout';
import StaffLayout from '../StaffLayout';
import { staffAccess } from '../wrappers/staffAccess';

export const staffFrame: Frame = (page) => <StaffLayout>{page}</StaffLayout>;

export const withStaffLayout = frameWith('staff', staffFrame, [staffAccess]);
