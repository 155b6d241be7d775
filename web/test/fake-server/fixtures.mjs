// Fixture accounts of the fake platform server, one per role the interface tells apart.
const base = { school_id: 11, school_name: 'Fixture School', is_univ: 0, category_id: 5 };

export const users = [
  { ...base, user_id: 301, role_id: 3, sub_role_id: 0, user_name: 'Lena Learner', email: 'learner@example.test', password: 'learner-pass' },
  { ...base, user_id: 101, role_id: 1, sub_role_id: 0, user_name: 'Ada Admin', email: 'admin@example.test', password: 'admin-pass' },
  { ...base, user_id: 201, role_id: 2, sub_role_id: 1, user_name: 'Ivo Instructor', email: 'instructor@example.test', password: 'instructor-pass' },
  // marks attendance (sub-roles 0, 2 and 3 do; the one above does not)
  { ...base, user_id: 202, role_id: 2, sub_role_id: 2, user_name: 'Tomas Teacher', email: 'teacher@example.test', password: 'teacher-pass' },
  { ...base, user_id: 401, role_id: 4, sub_role_id: 0, user_name: 'Ines Institute', email: 'institute@example.test', password: 'institute-pass' },
  { ...base, user_id: 501, role_id: 5, sub_role_id: 0, user_name: 'Fred Franchise', email: 'franchise@example.test', password: 'franchise-pass' },
  {
    ...base, user_id: 601, role_id: 6, sub_role_id: 0, user_name: 'Hana HR', email: 'hr@example.test', password: 'hr-pass',
    issued_certificates: { students: ['visible'] },
  },
  // sees the franchise administrators and nothing else of them
  {
    ...base, user_id: 602, role_id: 6, sub_role_id: 0, user_name: 'Vera Viewer', email: 'viewer@example.test', password: 'viewer-pass',
    issued_certificates: { 'franchise Admin': ['visible'] },
  },
  // a mixed table: switches institutes on and off, edits institute administrators without
  // deleting them, deletes instructors without editing them
  {
    ...base, user_id: 603, role_id: 7, sub_role_id: 0, user_name: 'Mona Mixed', email: 'mixed@example.test', password: 'mixed-pass',
    issued_certificates: { institutes: ['visible', 'active'], 'institute Admin': ['visible', 'update'], instructors: ['visible', 'delete'] },
  },
  { ...base, user_id: 801, role_id: 8, sub_role_id: 0, user_name: 'Sol Supervisor', email: 'supervisor@example.test', password: 'supervisor-pass' },
  { ...base, user_id: 1001, role_id: 100, sub_role_id: 0, user_name: 'Zed Zida', email: 'zida@example.test', password: 'zida-pass' },
  // a second learner, who signs in on the same computer after the first
  { ...base, user_id: 302, role_id: 3, sub_role_id: 0, user_name: 'Otto Other', email: 'other.learner@example.test', password: 'other-pass' },
];

export const userByRole = (role) => users.find((u) => u.role_id === role);
