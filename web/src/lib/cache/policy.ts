// Which responses are kept, for how long, and which go to the network first.

export type CacheCategory = 'STATIC' | 'USER_DATA' | 'REALTIME' | 'DYNAMIC' | 'NO_CACHE';

export interface CachePolicy {
  category: CacheCategory;
  /** Milliseconds; -1 keeps the entry until sign-out. */
  ttl: number;
  networkFirst: boolean;
}

const never = -1;
const rule = (pattern: string, category: CacheCategory, ttl: number, networkFirst = false) => ({
  re: new RegExp(pattern),
  policy: { category, ttl, networkFirst },
});

const rules = [
  rule('panel-dashboard-snapshot', 'USER_DATA', never),
  rule('my-labs-snapshot', 'USER_DATA', never),
  rule('/sapi/v1/(placement/attempt|placement/section/secure|theory/questions|code/submissions/attachment|company/my_test/attempts|ai/(?!result/))', 'NO_CACHE', 0),
  rule(
    '/sapi/v1/(company|aiinterview|admin/(resume|resume_templates|interviewer)|resume_templates|checkIfEnrolled|newsletter|placement|ai/result|code/questions/[^/]+/hints)(/|$)',
    'USER_DATA',
    never,
    true,
  ),
  rule('/sapi/v1/code/(roadmaps|playlists|notes|questions|passed|submissions|teacher/dsa-stats)(/|$)', 'DYNAMIC', 86_400_000, true),
  rule('/admin/attendence', 'NO_CACHE', 0),
  rule('/ide_dev', 'NO_CACHE', 0),
  rule('/teacher/lecture/new', 'USER_DATA', never),
  rule('/teacher/lecture', 'NO_CACHE', 0),
  rule('/auth/(login|logout|refresh)', 'NO_CACHE', 0),
  rule('/admin/resume', 'USER_DATA', never),
  rule('/admin/(dashboard|posthog)/', 'REALTIME', 600_000),
  ...['/school', '/subjects/', '/classesbyschoolid', '/categories', '/departments', '/company/rounds'].map((p) => rule(p, 'STATIC', never)),
  ...[
    '/user/profile',
    '/checkIfEnrolled',
    '/my_courses',
    '/student/coursesv2/',
    '/course/open/',
    '/course/',
    '/lesson/',
    '/timeline/',
    '/student_dash/',
    '/student-profile/',
    '/classes',
    '/checkVideoCompleted',
    '/checkQuizCompleted',
    '/quiz_result',
    '/purchases',
    '/certificates',
  ].map((p) => rule(p, 'USER_DATA', never)),
  rule('/test/result', 'REALTIME', 300_000),
  rule('/compiler/prewarm', 'REALTIME', 600_000),
  rule('/lab_reports', 'REALTIME', 600_000),
  rule('/quiz_reports', 'REALTIME', 600_000),
  rule('/ai_interview_results', 'REALTIME', 600_000),
  rule('/online_test', 'REALTIME', 300_000),
  rule('/timetable', 'REALTIME', 1_800_000),
  rule('/attendance', 'REALTIME', 600_000),
  rule('/courses', 'DYNAMIC', 86_400_000),
  ...['/students', '/instructors', '/virtual_labs', '/hackathon', '/placement_preparation', '/coding_problem'].map((p) => rule(p, 'DYNAMIC', 1_800_000)),
  ...['/blog', '/partners', '/team'].map((p) => rule(p, 'DYNAMIC', 3_600_000)),
];

export const policyRuleCount = rules.length;
export const defaultPolicy: CachePolicy = { category: 'DYNAMIC', ttl: 86_400_000, networkFirst: false };

/** The first rule found anywhere in the URL without its query decides. */
export function policyFor(url: string): CachePolicy {
  const path = url.split('?')[0];
  for (const r of rules) if (r.re.test(path)) return r.policy;
  return defaultPolicy;
}
