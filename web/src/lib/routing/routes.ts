// Every route of the interface with its layout, its needs-internet title and its gate.

export type LayoutName =
  | 'default'
  | 'blank'
  | 'plain'
  | 'staff'
  | 'learner'
  | 'lesson'
  | 'bare'
  | 'none';

export interface RouteInfo {
  layout: LayoutName;
  /** Title for the needs-internet wrapper, when the page needs the server. */
  needsInternet?: string;
  /** The wrapper keeps a page that was already open when the connection drops. */
  keepOpen?: boolean;
  /** Wrapped in the placement access gate. */
  placementGate?: boolean;
}

const codingProblems = 'Coding Problems';

const learner = (needsInternet?: string): RouteInfo => ({ layout: 'learner', ...(needsInternet ? { needsInternet } : {}) });
const staff = (needsInternet?: string): RouteInfo => ({ layout: 'staff', ...(needsInternet ? { needsInternet } : {}) });
const L = learner();
// the DSA pages stay open when the connection drops while they are shown
const dsaPage: RouteInfo = { ...learner('DSA Practice'), keepOpen: true };
const S = staff();
const blank: RouteInfo = { layout: 'blank' };
const plain: RouteInfo = { layout: 'plain' };
const deflt: RouteInfo = { layout: 'default' };
const none: RouteInfo = { layout: 'none' };

export const routes: Readonly<Record<string, RouteInfo>> = {
  // Learner area
  '/app': L,
  '/app/3d_models': L,
  '/app/ai_interview_results': L,
  '/app/ai_models': L,
  '/app/attendance': L,
  '/app/certificates': L,
  '/app/course': L,
  '/app/hackathon/open_hackathon': L,
  '/app/hackathon/viewResult': L,
  '/app/journey': L,
  '/app/my_courses': L,
  '/app/my_courses/lesson': L,
  '/app/my_labs': L,
  '/app/online_test': L,
  '/app/placement_preparation/dashboard': L,
  '/app/placement_preparation/dashboard/details': L,
  '/app/placement_preparation/open': L,
  '/app/placement_preparation/viewResult': L,
  '/app/profile': L,
  '/app/purchases': L,
  '/app/research-assistant': L,
  '/app/resume': L,
  '/app/timetable': L,
  '/app/timetable/leave': L,
  '/app/virtual_labs': L,
  '/app/coding_problem': learner(codingProblems),
  '/app/hackathon': learner('Hackathons'),
  '/app/placement_preparation': { layout: 'learner', placementGate: true },
  '/app/placement_preparation/details': { layout: 'learner', placementGate: true },
  '/app/placement_preparation/topics': { layout: 'learner', placementGate: true },
  '/app/code_editor/problem': blank,
  '/app/resume/editor': plain,
  '/app/placement_preparation/result': deflt,

  // Staff area
  '/panel': S,
  '/panel/3d_models': S,
  '/panel/ai_interview': S,
  '/panel/ai_interview/view': S,
  '/panel/ai_interview_results': S,
  '/panel/attendance': S,
  '/panel/attendance/board': S,
  '/panel/attendance/mark_attendance': S,
  '/panel/categories': S,
  '/panel/coding_problem': S,
  '/panel/coding_problem/add_problem': S,
  '/panel/company': S,
  '/panel/company/details': S,
  '/panel/company/interview_experience': S,
  '/panel/company/resume_templates': S,
  '/panel/company/syllabus': S,
  '/panel/courses': S,
  '/panel/courses/preview': S,
  '/panel/courses/view': S,
  '/panel/edit-franchise-admin': S,
  '/panel/edit-institute': S,
  '/panel/edit-institute-admin': S,
  '/panel/edit-instructor': S,
  '/panel/edit-student': S,
  '/panel/employees': S,
  '/panel/employees/assign-employee': S,
  '/panel/employees/edit-employee': S,
  '/panel/franchise': S,
  '/panel/franchise-admin': S,
  '/panel/franchise/edit': S,
  '/panel/hackathon': S,
  '/panel/hackathon/create_hackathon': S,
  '/panel/hackathon/hackathon_result': S,
  '/panel/hackathon/open_hackathon': S,
  '/panel/institute': S,
  '/panel/institute-admin': S,
  '/panel/instructors': S,
  '/panel/lab_reports': S,
  '/panel/lab_reports/view': S,
  '/panel/my_courses': S,
  '/panel/my_courses/lesson': S,
  '/panel/newsletter': S,
  '/panel/online_test': S,
  '/panel/online_test/add_test_ques': S,
  '/panel/online_test/edit_test': S,
  '/panel/online_test/test_analytics': S,
  '/panel/placement_preparation': S,
  '/panel/placement_preparation/add_ques': S,
  '/panel/placement_preparation/create': S,
  '/panel/placement_preparation/results': S,
  '/panel/purchase_details': S,
  '/panel/purchases': S,
  '/panel/purchases/view': S,
  '/panel/quiz_reports': S,
  '/panel/quiz_reports/view': S,
  '/panel/research-assistant': S,
  '/panel/resume': S,
  '/panel/resume_templates': S,
  '/panel/resume_templates/edit': S,
  '/panel/schools': S,
  '/panel/schools-admin': S,
  '/panel/students': S,
  '/panel/students/generate-certificates': S,
  '/panel/students/student_cat_divisions': S,
  '/panel/students/student_divisions': S,
  '/panel/team': S,
  '/panel/test_result': S,
  '/panel/timetable': S,
  '/panel/users-performance': S,
  '/panel/virtual_labs': S,
  '/panel/coding_problem/playlists': staff('Playlists'),
  '/panel/coding_problem/playlists/view': staff('Playlists'),
  '/panel/dsa': staff('DSA Practice'),
  '/panel/code_editor/problem': blank,
  '/panel/lab_reports/web_dev': blank,
  '/panel/resume/editor': plain,

  // Tests
  '/test': blank,
  '/test/instruction': blank,
  '/test/view': blank,
  '/test/result': L,

  // Labs and code
  '/virtual_labs': deflt,
  '/virtual_labs/ide': { layout: 'bare' },
  '/virtual_labs/sql': blank,
  '/virtual_labs/v': blank,
  '/virtual_labs/view': blank,
  '/virtual_labs/web': blank,

  // Courses and practice
  '/course': deflt,
  '/course/lesson': { layout: 'lesson' },
  '/dsa': dsaPage,
  '/dsa/card': dsaPage,
  '/dsa/card/checkpoint': dsaPage,
  '/dsa/card/learn': dsaPage,
  '/3d_models/view': blank,

  // Placement preparation, interviews and résumés
  '/placement_preparation': { layout: 'blank', placementGate: true },
  '/placement_preparation/result': { layout: 'blank', placementGate: true },
  '/placement_preparation/report': blank,
  '/ai_interview': none,
  '/ai_interview/result': none,
  '/new-resume-builder': plain,
  '/resume-builder': plain,
  '/resume-import': deflt,

  // Entry, certificates and errors
  '/': deflt,
  '/sign_in': blank,
  '/setup': deflt,
  '/certificate/view': none,
  '/404': blank,
  '/500': blank,
  '/503': blank,
};

/** Paths the guard lets through without a session token (besides every "/certificate" path). */
export const openPaths: ReadonlySet<string> = new Set([
  '/', '/sign_in', '/setup', '/virtual_labs', '/virtual_labs/v', '/virtual_labs/web', '/virtual_labs/ide',
  '/resume-builder', '/resume-import', '/404', '/500', '/503', '/course', '/course/lesson', '/ai_interview',
  '/ai_interview/result', '/test', '/test/instruction', '/test/result', '/test/view',
  '/placement_preparation/report', '/placement_preparation/result', '/placement_preparation',
]);

/** Role 2 (instructor). */
export const allowListA: ReadonlySet<string> = new Set([
  '/panel', '/panel/dsa', '/panel/my_courses', '/panel/my_courses/lesson', '/panel/online_test', '/panel/test_result',
  '/panel/online_test/add_test_ques', '/panel/online_test/edit_test', '/panel/online_test/test_analytics',
  '/panel/students', '/panel/ai_interview_results', '/panel/resume', '/panel/virtual_labs', '/panel/virtual_labs/v',
  '/panel/lab_reports', '/panel/lab_reports/view', '/panel/quiz_reports', '/panel/quiz_reports/view', '/panel/hackathon',
  '/panel/hackathon/create_hackathon', '/panel/coding_problem', '/panel/code_editor/problem',
  '/panel/coding_problem/add_problem', '/panel/hackathon/open_hackathon', '/panel/hackathon/hackathon_result',
  '/panel/placement_preparation', '/panel/placement_preparation/results', '/panel/timetable', '/panel/attendance',
  '/panel/attendance/mark_attendance', '/panel/attendance/board', '/panel/3d_models', '/panel/research-assistant',
]);

/** Role 4 (institute). */
export const allowListB: ReadonlySet<string> = new Set([
  '/panel', '/panel/dsa', '/panel/my_courses', '/panel/my_courses/lesson', '/panel/categories', '/panel/notice',
  '/panel/online_test', '/panel/test_result', '/panel/online_test/add_test_ques', '/panel/online_test/edit_test',
  '/panel/online_test/test_analytics', '/panel/instructors', '/panel/edit-instructor', '/panel/students',
  '/panel/purchases', '/panel/purchases/view', '/panel/purchase_details', '/panel/ai_interview_results',
  '/panel/resume', '/panel/virtual_labs', '/panel/virtual_labs/v', '/panel/lab_reports', '/panel/lab_reports/view',
  '/panel/quiz_reports', '/panel/quiz_reports/view', '/panel/hackathon', '/panel/hackathon/create_hackathon',
  '/panel/coding_problem', '/panel/code_editor/problem', '/panel/coding_problem/add_problem',
  '/panel/hackathon/open_hackathon', '/panel/hackathon/hackathon_result', '/panel/placement_preparation',
  '/panel/placement_preparation/results', '/panel/timetable', '/panel/attendance', '/panel/attendance/mark_attendance',
  '/panel/users-performance', '/panel/3d_models', '/panel/research-assistant',
]);

/** Role 5 (franchise). */
export const allowListC: ReadonlySet<string> = new Set([
  '/panel', '/panel/users-performance', '/panel/notice', '/panel/instructors', '/panel/live-classes', '/panel/students',
  '/panel/ai_interview_results', '/panel/resume', '/panel/virtual_labs', '/panel/virtual_labs/v', '/panel/online_test',
  '/panel/test_result', '/panel/online_test/add_test_ques', '/panel/online_test/edit_test', '/panel/quiz_reports',
  '/panel/quiz_reports/view', '/panel/online_test/test_analytics', '/panel/lab_reports', '/panel/lab_reports/view',
  '/panel/research-assistant',
]);

export const roleLabels: Readonly<Record<number, string>> = {
  1: 'Admin', 2: 'Instructor', 3: 'Student', 4: 'Institute', 5: 'Franchise', 6: 'HR', 7: 'Management', 8: 'Supervisor',
  100: 'ZIDA Admin',
};

export const roleLabel = (role: unknown): string => roleLabels[Number(role)] ?? 'User';
