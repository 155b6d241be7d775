import { roleLabel } from '@/lib/routing/routes';
import { permissionTable } from '@/features/staff/kit/permissions';

export interface StaffLeaf {
  kind: 'leaf';
  /** Translation key of the label. */
  key: string;
  label: string;
  href: string;
  id?: string;
}
export interface StaffGroup {
  kind: 'group';
  id: string;
  key: string;
  label: string;
  children: StaffLeaf[];
  /** The group's open/close button is hidden. */
  hideToggle?: boolean;
}
export type StaffEntry = StaffLeaf | StaffGroup;

export interface StaffUser {
  role_id?: unknown;
  sub_role_id?: unknown;
  is_univ?: unknown;
  issued_certificates?: unknown;
}

const leaf = (key: string, label: string, href: string, id?: string): StaffLeaf => ({ kind: 'leaf', key, label, href, ...(id ? { id } : {}) });

/** The staff sidebar's entries for one user, top to bottom (the caption is separate). */
export function staffEntries(user: StaffUser): StaffEntry[] {
  const R = Number(user.role_id);
  const sub = Number(user.sub_role_id);
  const table = permissionTable(user.issued_certificates);
  const perm = (entity: string) => (table[entity] ?? []).includes('visible');
  const full = R === 1 || R === 8;
  const emp = (entity: string) => full || (R > 5 && perm(entity));
  const not100 = R !== 100;
  const out: StaffEntry[] = [];
  const add = (cond: boolean, e: StaffEntry) => cond && out.push(e);

  add(R !== 3, leaf('dashboard', 'Dashboard', '/panel'));
  add(not100 && (R < 5 || R === 8 || (R > 5 && perm('timetable'))), leaf('timetable', 'Timetable', '/panel/timetable'));
  add(not100 && R !== 2 && (R < 5 || R === 8 || (R > 5 && perm('attendance'))), leaf('attendance', 'Attendance', '/panel/attendance'));
  add(R === 2 && [0, 2, 3].includes(sub), leaf('attendance', 'Attendance', '/panel/attendance/board'));
  add(
    not100 && (R === 1 || (R === 4 && Number(user.is_univ) !== 1) || R === 8 || (R >= 6 && perm('categories'))),
    leaf('categories', 'Categories', '/panel/categories'),
  );
  add(not100 && emp('courses'), leaf('courses', 'Courses', '/panel/courses'));
  add(not100 && ![2, 4, 5].includes(R), leaf('my_courses', 'My Courses', '/panel/my_courses', 'my_courses'));
  add(R === 2 || R === 4, leaf('courses', 'Courses', '/panel/my_courses', 'my_courses'));
  add((R === 1 || R >= 6) && not100, leaf('lab_examples', 'Lab Examples', '/panel/lab_examples'));
  add(not100 && R !== 5 && R !== 10, leaf('virtual_labs', 'Virtual Labs', '/panel/virtual_labs'));
  add(not100 && (R <= 5 || R === 8 || (R > 5 && perm('onlineTest'))), leaf('online_test', 'Online test', '/panel/online_test/', 'online_test'));
  add(not100, leaf('quiz_reports', 'Quiz Reports', '/panel/quiz_reports'));
  add(not100 && emp('placementPreparation'), {
    kind: 'group',
    id: 'placement_prep',
    key: 'placement_preparation',
    label: 'Placement Preparation',
    hideToggle: R === 5 || R === 10,
    children: [
      leaf('modules', 'Modules', '/panel/company'),
      leaf('preparation_tests', 'Preparation Tests', '/panel/placement_preparation'),
      leaf('ai_interview', 'AI Interview', '/panel/ai_interview'),
      leaf('resume_templates', 'Resume Templates', '/panel/company/resume_templates'),
      leaf('news_letter', 'News Letter', '/panel/newsletter'),
    ],
  });
  add(not100 && emp('resume templates'), leaf('resume_templates', 'Resume Templates', '/panel/resume_templates'));
  if (not100 && R !== 5) {
    out.push(leaf('hackathon', 'Hackathon', '/panel/hackathon'));
    out.push(leaf('dsa_practice', 'DSA Practice', '/panel/dsa'));
    out.push(leaf('coding_problems', 'Coding Problems', '/panel/coding_problem'));
  }
  add(not100 && R !== 5 && (R === 1 || R >= 6), leaf('playlists', 'Playlists', '/panel/coding_problem/playlists'));
  add(not100 && R !== 3 && R !== 5, leaf('ai_interviewer', 'AI Interviewer', '/panel/ai_interview_results'));
  add(not100 && R !== 3 && R !== 5, leaf('resume_builder', 'Resume Builder', '/panel/resume'));
  add(not100 && ([1, 2, 3, 4, 5, 8].includes(R) || (R > 5 && perm('students'))), leaf('students', 'Students', '/panel/students', 'students'));
  add(not100 && ((R <= 5 && R !== 2) || R === 8 || (R > 5 && perm('instructors'))), leaf('instructors', 'Instructors', '/panel/instructors'));
  if (not100) {
    const children = [
      emp('institutes') && leaf('institutes', 'Institutes', '/panel/institute'),
      emp('institute Admin') && leaf('institutes_admin', 'Institutes Admin', '/panel/institute-admin'),
      emp('franchise Admin') && leaf('franchise_admin', 'Franchise Admin', '/panel/franchise'),
    ].filter((c): c is StaffLeaf => Boolean(c));
    if (children.length) out.push({ kind: 'group', id: 'institute', key: 'institute', label: 'Institute', children });
  }
  add(not100 && ((R <= 5 && R !== 3 && R !== 5) || R === 8 || (R > 5 && perm('lab reports'))), leaf('lab_reports', 'Lab Reports', '/panel/lab_reports'));
  if (full) {
    out.push(leaf('purchases', 'Purchases', '/panel/purchases'));
    out.push(leaf('employees', 'Employees', '/panel/employees'));
    out.push(leaf('team', 'Team', '/panel/team'));
  }
  out.push(leaf('research_assistant', 'Research Assistant', '/panel/research-assistant'));
  add(full || (R > 5 && R !== 10 && perm('manage_3d_models')), leaf('manage_3d_models', 'Manage 3D Models', '/panel/3d_models/manage'));
  add(R !== 5 && R !== 10, leaf('3d_models', '3D Models', '/panel/3d_models'));
  add(full || (R > 5 && perm('enquiries')), leaf('enquiries', 'Enquiries', '/panel/enquiries'));
  return out;
}

export const staffCaption = (user: StaffUser) => roleLabel(user.role_id);

/** The element id of the active staff link for a path, or the path itself as the target to match. */
export function staffActive(path: string): { id?: string; href?: string } {
  if (path.includes('/panel/test_result') || path.includes('/panel/online_test/test_analytics') || path.includes('/panel/online_test')) {
    return { id: 'online_test' };
  }
  if (path.includes('/panel/my_courses')) return { id: 'my_courses' };
  if (path.includes('/panel/students') || path.includes('/panel/edit-student/')) return { id: 'students' };
  return { href: path };
}
