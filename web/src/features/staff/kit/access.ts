// Which staff pages a user may open. Roles 2, 4 and 5 are held to their route lists; roles 1 and 8
// open everything; employees (above 5) open a page when their table grants its right, and never
// the pages kept for roles 1 and 8. The server still checks every call.
import { can, fullRights, reachable, type PermissionUser, type StaffAction, type StaffEntity } from './permissions';

type Right = { [E in StaffEntity]: readonly [E, StaffAction<E>] }[StaffEntity];

/** Pages only roles 1 and 8 use (their menu entries show for nobody else). */
const fullRightsOnly = 'full';

const visible = <E extends StaffEntity>(entity: E) => [entity, 'visible' as StaffAction<E>] as const;

/**
 * The right that opens each staff page for an employee, by route; a route not listed needs none
 * (the menu shows it to every employee).
 */
const pageRights: Readonly<Record<string, Right | typeof fullRightsOnly>> = {
  '/panel/timetable': visible('timetable'),
  '/panel/attendance': visible('attendance'),
  '/panel/attendance/board': visible('attendance'),
  '/panel/attendance/mark_attendance': visible('attendance'),
  '/panel/categories': visible('categories'),
  '/panel/courses': visible('courses'),
  '/panel/courses/preview': visible('courses'),
  '/panel/courses/view': visible('courses'),
  '/panel/online_test': visible('onlineTest'),
  '/panel/online_test/add_test_ques': visible('onlineTest'),
  '/panel/online_test/edit_test': visible('onlineTest'),
  '/panel/online_test/test_analytics': visible('onlineTest'),
  '/panel/test_result': visible('results'),
  '/panel/company': visible('placementPreparation'),
  '/panel/company/details': visible('placementPreparation'),
  '/panel/company/interview_experience': visible('placementPreparation'),
  '/panel/company/resume_templates': visible('placementPreparation'),
  '/panel/company/syllabus': visible('placementPreparation'),
  '/panel/placement_preparation': visible('placementPreparation'),
  '/panel/placement_preparation/add_ques': visible('placementPreparation'),
  '/panel/placement_preparation/create': visible('placementPreparation'),
  '/panel/placement_preparation/results': visible('placementPreparation'),
  '/panel/ai_interview': visible('placementPreparation'),
  '/panel/ai_interview/view': visible('placementPreparation'),
  '/panel/newsletter': visible('placementPreparation'),
  '/panel/resume_templates': visible('resume templates'),
  '/panel/resume_templates/edit': visible('resume templates'),
  '/panel/students': visible('students'),
  // editing pages need the right to update, not only to see
  '/panel/edit-student': ['students', 'update'],
  '/panel/students/generate-certificates': ['students', 'update'],
  '/panel/students/student_divisions': visible('move batch'),
  '/panel/students/student_cat_divisions': visible('move batch'),
  '/panel/instructors': visible('instructors'),
  '/panel/edit-instructor': ['instructors', 'update'],
  '/panel/institute': visible('institutes'),
  '/panel/edit-institute': ['institutes', 'update'],
  '/panel/schools': visible('institutes'),
  '/panel/schools-admin': visible('institutes'),
  // the per-institute users behind the colleges performance lists
  '/panel/users-performance': visible('institutes'),
  '/panel/institute-admin': visible('institute Admin'),
  '/panel/edit-institute-admin': ['institute Admin', 'update'],
  '/panel/franchise': visible('franchise Admin'),
  '/panel/franchise/edit': ['franchise Admin', 'update'],
  '/panel/franchise-admin': visible('franchise Admin'),
  '/panel/edit-franchise-admin': ['franchise Admin', 'update'],
  '/panel/lab_reports': visible('lab reports'),
  '/panel/lab_reports/view': visible('lab reports'),
  '/panel/lab_reports/web_dev': visible('lab reports'),
  // one student's purchases, reached from the students list
  '/panel/purchases/view': ['students', 'purchases'],
  '/panel/purchase_details': ['students', 'purchases'],
  '/panel/3d_models/manage': visible('manage_3d_models'),
  '/panel/enquiries': visible('enquiries'),
  '/panel/purchases': fullRightsOnly,
  '/panel/employees': fullRightsOnly,
  '/panel/employees/edit-employee': fullRightsOnly,
  '/panel/employees/assign-employee': fullRightsOnly,
  '/panel/team': fullRightsOnly,
};

const withoutTrailingSlash = (p: string) => (p.length > 1 && p.endsWith('/') ? p.slice(0, -1) : p);

/** Whether `user` may open the staff page at `path` (a route of the route table). */
export function mayOpen(user: PermissionUser | null | undefined, path: string): boolean {
  const p = withoutTrailingSlash(path);
  const role = Number(user?.role_id);
  if (role === 3) return false;
  if ([2, 4, 5].includes(role)) return reachable(role, p);
  if (fullRights(user)) return true;
  const right = pageRights[p];
  if (right === undefined) return true;
  if (right === fullRightsOnly) return false;
  const [entity, action] = right;
  return can(user, entity, action as never);
}

/** Shown instead of a staff page the user may not open. */
export const noPageAccessText = 'You do not have permission to open this page.';
