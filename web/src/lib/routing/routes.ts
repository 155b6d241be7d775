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
  /** The page's name in the document title until the page names itself. */
  title?: string;
  /** The page's name is the whole document title, without the app's name after it. */
  titleAsIs?: boolean;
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
const titled = (info: RouteInfo, title: string): RouteInfo => ({ ...info, title });

export const routes: Readonly<Record<string, RouteInfo>> = {
  // Learner area
  '/app': titled(L, 'Dashboard'),
  '/app/3d_models': titled(L, '3D Models'),
  '/app/ai_interview_results': titled(L, 'Interviews'),
  '/app/ai_models': titled(L, 'AI Models'),
  '/app/attendance': titled(L, 'Attendance Calendar'),
  '/app/certificates': titled(L, 'Certificates'),
  '/app/course': titled(L, 'Course'),
  '/app/hackathon/open_hackathon': titled(L, 'Hackathon'),
  '/app/hackathon/viewResult': titled(L, 'Your result'),
  '/app/journey': titled(L, 'Placement Preparation Journey'),
  '/app/my_courses': titled(L, 'My Courses'),
  '/app/my_courses/lesson': titled(L, 'Lesson'),
  '/app/my_labs': titled(L, 'My Labs'),
  '/app/online_test': titled(L, 'Online Tests'),
  '/app/placement_preparation/dashboard': titled(L, 'Placement overview'),
  '/app/placement_preparation/dashboard/details': titled(L, 'Placement Report'),
  '/app/placement_preparation/open': titled(L, 'Preparation test'),
  '/app/placement_preparation/viewResult': titled(L, 'Your attempts'),
  '/app/profile': titled(L, 'Profile'),
  '/app/purchases': titled(L, 'Your Purchases'),
  '/app/research-assistant': titled(L, 'Research Assistant'),
  '/app/resume': titled(L, 'Resume Builder'),
  '/app/timetable': titled(L, 'Timetable'),
  '/app/timetable/leave': titled(L, 'Your Leaves'),
  '/app/virtual_labs': titled(L, 'Virtual Labs'),
  '/app/coding_problem': titled(learner(codingProblems), 'Coding Problems'),
  '/app/hackathon': titled(learner('Hackathons'), 'Hackathons'),
  '/app/placement_preparation': titled({ layout: 'learner', placementGate: true }, 'Placement Preparation'),
  '/app/placement_preparation/details': titled({ layout: 'learner', placementGate: true }, 'Placement Preparation'),
  '/app/placement_preparation/topics': titled({ layout: 'learner', placementGate: true }, 'Preparation tests'),
  '/app/code_editor/problem': { ...blank, title: 'Coding Problem', titleAsIs: true },
  '/app/resume/editor': titled(plain, 'Resume Builder'),
  '/app/placement_preparation/result': titled(deflt, 'Result'),

  // Staff area
  '/panel': titled(S, 'Dashboard'),
  '/panel/3d_models': titled(S, '3D Models'),
  // menu entries with no screen in this app: a page that says so
  '/panel/3d_models/manage': titled(S, 'Manage 3D Models'),
  '/panel/enquiries': titled(S, 'Enquiries'),
  '/panel/lab_examples': titled(S, 'Lab Examples'),
  '/panel/ai_interview': titled(S, 'AI Interview'),
  '/panel/ai_interview/view': titled(S, 'Create AI Interview'),
  '/panel/ai_interview_results': titled(S, 'AI Interview Results'),
  '/panel/attendance': titled(S, 'Attendance Records'),
  '/panel/attendance/board': titled(S, 'Attendance'),
  '/panel/attendance/mark_attendance': titled(S, 'Mark Attendance'),
  '/panel/categories': titled(S, 'Categories'),
  '/panel/coding_problem': titled(S, 'Coding Problems'),
  '/panel/coding_problem/add_problem': titled(S, 'Add Problem'),
  '/panel/company': titled(S, 'Modules - Placement Preparation'),
  '/panel/company/details': titled(S, 'Rounds'),
  '/panel/company/interview_experience': titled(S, 'Interview Experiences'),
  '/panel/company/resume_templates': titled(S, 'Resume Templates'),
  '/panel/company/syllabus': titled(S, 'Syllabus'),
  '/panel/courses': titled(S, 'Courses'),
  '/panel/courses/preview': titled(S, 'Course preview'),
  '/panel/courses/view': titled(S, 'Course editor'),
  '/panel/edit-franchise-admin': titled(S, 'Edit franchise admin'),
  '/panel/edit-institute': titled(S, 'Edit institute'),
  '/panel/edit-institute-admin': titled(S, 'Edit institute admin'),
  '/panel/edit-instructor': titled(S, 'Edit instructor'),
  '/panel/edit-student': titled(S, 'Edit student'),
  '/panel/employees': titled(S, 'Employees'),
  '/panel/employees/assign-employee': titled(S, 'Assign employee'),
  '/panel/employees/edit-employee': titled(S, 'Edit employee'),
  '/panel/franchise': titled(S, 'Franchise admins'),
  '/panel/franchise-admin': titled(S, 'Franchise admins'),
  '/panel/franchise/edit': titled(S, 'Edit franchise admin'),
  '/panel/hackathon': titled(S, 'Hackathons'),
  '/panel/hackathon/create_hackathon': titled(S, 'Create Hackathon'),
  '/panel/hackathon/hackathon_result': titled(S, 'Hackathon results'),
  '/panel/hackathon/open_hackathon': titled(S, 'Hackathon'),
  '/panel/institute': titled(S, 'Institutes'),
  '/panel/institute-admin': titled(S, 'Institute admins'),
  '/panel/instructors': titled(S, 'Instructors'),
  '/panel/lab_reports': titled(S, 'Lab Reports'),
  '/panel/lab_reports/view': titled(S, 'Lab Report'),
  '/panel/my_courses': titled(S, 'My Courses'),
  '/panel/my_courses/lesson': titled(S, 'Lesson'),
  '/panel/newsletter': titled(S, 'News Letter'),
  '/panel/online_test': titled(S, 'Online Test Reports'),
  '/panel/online_test/add_test_ques': titled(S, 'Add Test Questions'),
  '/panel/online_test/edit_test': titled(S, 'Edit Test'),
  '/panel/online_test/test_analytics': titled(S, 'Question Analysis'),
  '/panel/placement_preparation': titled(S, 'Placement Preparation'),
  '/panel/placement_preparation/add_ques': titled(S, 'Placement Preparation Questions'),
  '/panel/placement_preparation/create': titled(S, 'Create New Placement Preparation'),
  '/panel/placement_preparation/results': titled(S, 'Placement Preparation Results'),
  '/panel/purchase_details': titled(S, 'Student Purchases'),
  '/panel/purchases': titled(S, 'Purchases'),
  '/panel/purchases/view': titled(S, 'Student Purchases'),
  '/panel/quiz_reports': titled(S, 'Quiz Reports'),
  '/panel/quiz_reports/view': titled(S, 'Quiz Report'),
  '/panel/research-assistant': titled(S, 'Research Assistant'),
  '/panel/resume': titled(S, 'Resume Builder'),
  '/panel/resume_templates': titled(S, 'Resume Templates'),
  '/panel/resume_templates/edit': titled(S, 'New template'),
  '/panel/schools': titled(S, 'Schools'),
  '/panel/schools-admin': titled(S, 'Schools Admin'),
  '/panel/students': titled(S, 'Students'),
  '/panel/students/generate-certificates': titled(S, 'Generate Certificates'),
  '/panel/students/student_cat_divisions': titled(S, 'Students Division Management'),
  '/panel/students/student_divisions': titled(S, 'Students Division Management'),
  '/panel/team': titled(S, 'Our Team'),
  '/panel/test_result': titled(S, 'Test Result'),
  '/panel/timetable': titled(S, 'Timetable'),
  '/panel/users-performance': titled(S, 'Students performance'),
  '/panel/virtual_labs': titled(S, 'Virtual Labs'),
  '/panel/coding_problem/playlists': titled(staff('Playlists'), 'Playlists'),
  '/panel/coding_problem/playlists/view': titled(staff('Playlists'), 'Playlist'),
  '/panel/dsa': titled(staff('DSA Practice'), 'DSA Practice'),
  '/panel/code_editor/problem': { ...blank, title: 'Coding Problem', titleAsIs: true },
  '/panel/lab_reports/web_dev': titled(blank, 'Web Development Report'),
  '/panel/resume/editor': titled(plain, 'Resume Builder'),

  // Tests
  '/test': titled(blank, 'Online Test'),
  '/test/instruction': titled(blank, 'Instructions'),
  '/test/view': titled(blank, 'Online Test'),
  '/test/result': titled(L, 'Test Result'),

  // Labs and code
  '/virtual_labs': titled(deflt, 'Our Virtual Labs'),
  '/virtual_labs/ide': titled({ layout: 'bare' }, 'Compilers'),
  '/virtual_labs/sql': titled(blank, 'SQL Lab'),
  '/virtual_labs/v': titled(blank, 'Virtual Lab'),
  '/virtual_labs/view': titled(blank, 'Virtual Lab'),
  '/virtual_labs/web': { layout: 'blank', title: 'Web Development Virtual Lab', titleAsIs: true },

  // Courses and practice
  '/course': titled(deflt, 'Course'),
  '/course/lesson': titled({ layout: 'lesson' }, 'Lesson'),
  '/dsa': { ...dsaPage, title: 'DSA Practice · Tamsket', titleAsIs: true },
  '/dsa/card': titled(dsaPage, 'DSA Practice'),
  '/dsa/card/checkpoint': titled(dsaPage, 'Topic Mastery Checkpoint Run'),
  '/dsa/card/learn': titled(dsaPage, 'DSA Practice'),
  '/3d_models/view': titled(blank, '3D Model'),

  // Placement preparation, interviews and résumés
  '/placement_preparation': titled({ layout: 'blank', placementGate: true }, 'Preparation test'),
  '/placement_preparation/result': titled({ layout: 'blank', placementGate: true }, 'Result'),
  '/placement_preparation/report': titled(blank, 'Report'),
  '/ai_interview': titled(none, 'AI interview'),
  '/ai_interview/result': titled(none, 'Interview report'),
  '/new-resume-builder': titled(plain, 'Resume Builder'),
  '/resume-builder': titled(plain, 'Resume Builder'),
  '/resume-import': titled(deflt, 'Resume Builder'),

  // Entry, certificates and errors
  '/': deflt,
  '/sign_in': titled(blank, 'Sign In'),
  '/setup': titled(deflt, 'Setup'),
  '/certificate/view': titled(none, 'Certificate'),
  '/404': titled(blank, 'Error 404'),
  '/500': titled(blank, 'Error 500'),
  '/503': titled(blank, 'Error 503'),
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

/** A path as the route table keys it: without one trailing "/". */
export const routePath = (p: string): string => (p.length > 1 && p.endsWith('/') ? p.slice(0, -1) : p);
