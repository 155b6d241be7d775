// The AI interview's endpoints of the fake server: quiet defaults (no interviews yet, every AI
// step answering), and `installInterviews` for a learner with saved reports.
const json = (status, body) => ({ status, body });
const sapi = (path) => `/sapi/v1${path}`;

/** A second of silence as audio, small enough to inline in answers. */
export const voiceClip = { path: 'data:audio/wav;base64,UklGRiQAAABXQVZFZm10IBAAAAABAAEAQB8AAIA+AAACABAAZGF0YQAAAAA=' };

export const hrSets = [
  { id: 11, title: 'Getting to know you', questions: ['Tell me about yourself.', 'Why do you want this job?'] },
  { id: 12, title: 'Teamwork', questions: ['Describe a conflict in a team.'] },
];

/** Default answers; `user(req)` is the signed-in user's claims or null. */
export function interviewRoutes(user) {
  const signedIn = (answer) => (req, body, params, url) => (user(req) ? answer(req, body, params, url) : json(401, { message: 'Unauthorized' }));
  return {
    [`GET ${sapi('/admin/interviewer')}`]: signedIn(() => json(200, { data: [], total: 0 })),
    [`GET ${sapi('/aiinterview/dash/company_interviews')}`]: signedIn(() => json(200, { data: [] })),
    [`GET ${sapi('/company/rounds/topics/attachments/context')}`]: signedIn(() => json(200, { data: {} })),
    [`GET ${sapi('/ai/hr_sets')}`]: signedIn(() => json(200, { data: hrSets })),
    [`GET ${sapi('/ai/tech_sets')}`]: signedIn(() => json(200, { data: [{ id: 21, title: 'Core subjects', questions: ['What is a hash table?'] }] })),
    [`GET ${sapi('/aiinterview')}`]: signedIn(() => json(200, { data: { questions: [] } })),
    [`POST ${sapi('/ai/hiring')}`]: signedIn(() => json(200, { data: ['Walk me through your last project.'], message: 'ok' })),
    [`POST ${sapi('/ai/voiceGen')}`]: signedIn(() => json(200, voiceClip)),
    [`POST ${sapi('/ai/wisper')}`]: signedIn(() => json(200, { text: 'I like building things.' })),
    [`POST ${sapi('/ai/analyzer')}`]: signedIn(() => json(200, { rating: 7, review: 'Clear and to the point.' })),
    [`POST ${sapi('/ai/askvelda')}`]: signedIn((req, body) => json(200, { choices: [{ message: { content: JSON.stringify({ rating: 7, feedback: `${body?.element}: steady.` }) } }] })),
    [`POST ${sapi('/ai/image_analyzer')}`]: signedIn(() => json(200, { data: ['Good lighting', 'Centred in the frame'] })),
    [`POST ${sapi('/ai/save_interview_result')}`]: signedIn(() => json(200, { data: { id: 501 } })),
  };
}

/** A saved report as the server keeps it: JSON text fields, one of them encoded twice. */
export function savedReport(extra = {}) {
  return {
    id: 77,
    name: 'Asha Learner',
    college: 'City College',
    email: 'asha@example.com',
    mobile: '9000000001',
    percentage: 70,
    created_at: '2025-07-14T10:00:00Z',
    ai_interview_type: 'HR',
    questions: JSON.stringify(['Tell me about yourself.', 'Why this job?']),
    results: JSON.stringify(['I build <b>things</b>.', '']),
    questions_review: JSON.stringify(JSON.stringify([{ rating: 8, review: 'Good story.' }, { rating: 0, review: '' }])),
    overall_review: JSON.stringify(['Energy', 'Stress', 'Engagement', 'Creativity', 'Communication', 'Confidence', 'Overall feedback summary'].map((t, i) => ({ element: t, rating: [9, 4, 8, 5, 7, 6, 7][i], feedback: `${t} feedback.` }))),
    presentaion_review: 'undefined',
    profile: '',
    ...extra,
  };
}

/** The learner's saved reports: listed by /admin/interviewer and each readable at /ai/result/{id}. */
export function installInterviews(fake, reports = [savedReport()]) {
  fake.route(`GET ${sapi('/admin/interviewer')}`, (req, body, params, url) => {
    const page = Number(url.searchParams.get('page') ?? 1);
    const limit = Number(url.searchParams.get('limit') ?? 10);
    return json(200, { data: reports.slice((page - 1) * limit, page * limit), total: reports.length });
  });
  fake.route(`GET ${sapi('/ai/result/:id')}`, (req, body, params) => {
    const r = reports.find((x) => String(x.id) === params.id);
    return r ? json(200, { data: r }) : json(404, { message: 'Result not found' });
  });
  return reports;
}
