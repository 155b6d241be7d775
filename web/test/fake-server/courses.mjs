// The learner's course and dashboard endpoints of the fake server: quiet defaults (nothing
// started, no courses) and fixtures a test installs with `route`.
const json = (status, body) => ({ status, body });

/** Default answers; `user(req)` is the signed-in user's claims or null. */
export function coursesRoutes(user) {
  const signedIn = (answer) => (req) => (user(req) ? answer(req) : json(401, { message: 'Unauthorized' }));
  return {
    'GET /api/v1/student/coursesv2/dashboard': () => json(200, { data: {} }),
    'GET /api/v1/student/coursesv2/subjects': () => json(200, { data: [] }),
    'GET /api/v1/student/coursesv2/subject/courses': signedIn(() => json(200, { data: [] })),
    'GET /api/v1/student-profile/counts': signedIn(() => json(200, { data: { curr_streak: 0, max_streak: 0 } })),
    'POST /api/v1/student-profile/calender-logins': signedIn(() => json(200, { data: { login_dates: [] } })),
    'GET /sapi/v1/company/dashboard/widget': signedIn(() => json(200, { data: { last_taken: null } })),
    'GET /sapi/v1/company/dashboard/rankings': signedIn(() => json(200, { data: [], me: null })),
    'GET /sapi/v1/aiinterview/dash/cards': signedIn(() => json(200, { data: [] })),
    'GET /sapi/v1/admin/resume': signedIn(() => json(200, { data: [] })),
  };
}

/** A course tree: two sections of lessons and a third with one, on the fake server's origin. */
export function courseTree() {
  const lesson = (id, title, seconds, position) => ({
    id, kind: 'CONTENT', title, position, children: [],
    content: { id: id * 10, title, duration_seconds: seconds, video_url: 'https://video.example/v', file_key: '', questions: [] },
    attachments: [],
  });
  return {
    revision: '3',
    title: 'Algebra Basics',
    thumbnail: '',
    tree: [
      { id: 2, kind: 'SECTION', title: 'Equations', position: 2, children: [lesson(21, 'Linear equations', 420, 1), lesson(22, 'Quadratics', null, 2)] },
      { id: 1, kind: 'SECTION', title: 'Numbers', position: 1, children: [lesson(11, 'Integers', 300, 1)] },
      { id: 3, kind: 'SECTION', title: 'Graphs', position: 3, children: [lesson(31, 'Plotting', 600, 1)] },
    ],
  };
}

/** The learner's dashboard record, last in "Quadratics" of the tree above. */
export function dashboardRecord(origin) {
  return {
    data: {
      course: { course_id: 7, revision: '3', tree_url: `${origin}/trees/7.json`, title: 'Algebra Basics', thumbnail: '' },
      sub_category_id: 41,
      progress: { leaf_count: 8, completed_leaf_count: 3 },
      last_touched: { course_id: 7, node_id: 22 },
    },
  };
}

const tile = (id, category, name, total, done, extra = {}) => ({
  sub_category_id: id, category_id: category, name, thumbnail: '', leaf_count: total, completed_leaf_count: done, purchased: true, ...extra,
});

/** Category 10 first on the wire; a subject without lessons; a finished one; an unsafe picture. */
export function subjectGroups() {
  return {
    data: [
      { category_id: 10, category_name: 'Extras', sub_categories: [tile(51, 10, 'Study Skills', 4, 0)] },
      {
        category_id: 5, category_name: 'Mathematics', sub_categories: [
          tile(41, 5, 'Algebra', 8, 3, { thumbnail: 'javascript:alert(1)' }),
          tile(42, 5, 'Geometry', 0, 0),
          tile(43, 5, 'Statistics', 3, 3),
        ],
      },
      { category_id: 6, category_name: 'Science', sub_categories: [tile(61, 6, 'Physics', 10, 0)] },
    ],
  };
}

/** Puts the learner fixtures above on a running fake server. */
export function installLearnerData(fake) {
  fake.route('GET /api/v1/student/coursesv2/dashboard', () => ({ status: 200, body: dashboardRecord(fake.origin) }));
  fake.route('GET /trees/7.json', () => ({ status: 200, body: courseTree() }));
  fake.route('GET /api/v1/student/coursesv2/subjects', () => ({ status: 200, body: subjectGroups() }));
}
