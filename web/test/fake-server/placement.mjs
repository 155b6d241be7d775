// The preparation catalogue's endpoints of the fake server: quiet defaults (nothing offered) and
// a catalogue of companies, roles and exams a test installs with `installCatalogue`.
const json = (status, body) => ({ status, body });
const sapi = (path) => `/sapi/v1${path}`;

/** Default answers; `user(req)` is the signed-in user's claims or null. */
export function placementRoutes(user) {
  const signedIn = (answer) => (req, body, params, url) => (user(req) ? answer(req, body, params, url) : json(401, { message: 'Unauthorized' }));
  const empty = signedIn(() => json(200, { data: [] }));
  return {
    [`GET ${sapi('/company')}`]: empty,
    [`GET ${sapi('/company/types')}`]: empty,
    // no entries by default, so nothing to count for any asked one
    [`GET ${sapi('/company/completeness')}`]: signedIn((req, body, params, url) =>
      (url.searchParams.get('com_ids') ?? '').split(',').some(Boolean) ? json(200, { data: {} }) : json(400, { message: 'com_ids is required' })),
    [`POST ${sapi('/company/card_meta')}`]: empty,
    [`POST ${sapi('/company/my_test/stats')}`]: empty,
    [`GET ${sapi('/company/bookmark')}`]: empty,
    [`POST ${sapi('/company/bookmark')}`]: signedIn(() => json(200, { data: { cb_id: 1 } })),
    [`DELETE ${sapi('/company/bookmark')}`]: signedIn(() => json(200, { message: 'removed' })),
    [`GET ${sapi('/company/target')}`]: signedIn(() => json(200, { data: { company: null, role: null, subject: null } })),
    [`PUT ${sapi('/company/target')}`]: signedIn(() => json(200, { data: { company: null, role: null, subject: null } })),
    [`GET ${sapi('/company/dashboard/weak_topics')}`]: empty,
    [`GET ${sapi('/company/dashboard/details/recommended_companies')}`]: empty,
    [`GET ${sapi('/company/dashboard/details/history')}`]: signedIn(() => json(200, { data: [], total: 0 })),
    [`GET ${sapi('/newsletter')}`]: empty,
    [`GET ${sapi('/company/rounds')}`]: empty,
    [`GET ${sapi('/company/rounds/topics')}`]: empty,
    [`GET ${sapi('/company/rounds/topics/attachments')}`]: empty,
    [`POST ${sapi('/company/rounds/topics/result')}`]: empty,
    [`GET ${sapi('/company/syllabus')}`]: empty,
    [`GET ${sapi('/company/interview_experience')}`]: empty,
    [`GET ${sapi('/company/resume_templates')}`]: empty,
  };
}

const entry = (com_id, com_name, com_module_type, extra = {}) => ({
  com_id, com_name, com_module_type, com_type_id: 1, com_difficulty: 'Medium', com_min_salary: 4, com_max_salary: 8,
  com_created_at: `2025-01-${String(com_id % 28 + 1).padStart(2, '0')}T00:00:00Z`, ...extra,
});

/** Acme and Globex with tests, Initech still without; one role and one exam; Acme's rounds. */
export const catalogue = {
  withTests: [
    entry(1, 'Acme', 'COMPANY', { com_desc: 'Two rounds: aptitude, then an interview.', com_logo: 'javascript:alert(1)' }),
    entry(2, 'Globex', 'COMPANY'),
    entry(11, 'Backend Developer', 'ROLE'),
    entry(21, 'Gate CS', 'SUBJECT'),
  ],
  comingSoon: [entry(3, 'Initech', 'COMPANY')],
  stats: { 1: { total_attachments: 4, user_attempted_attachments: 2, total_percentage: 120 } },
  weakTopics: [
    { topic_id: 51, topic_name: 'Graphs', company_id: 1, company_name: 'Acme', module: 'COMPANY', mastery: 30, attempts: 2 },
    { topic_id: 52, topic_name: 'Arrays', company_id: 1, company_name: 'Acme', module: 'COMPANY', mastery: 70, attempts: 1 },
  ],
  news: [
    { nl_id: 1, nl_title: 'Campus drive announced', nl_source: 'Daily Jobs', nl_date: '2025-06-02', nl_link: 'https://news.example/drive' },
    { nl_id: 2, nl_title: 'Older story', nl_source: 'Weekly', nl_date: '2025-05-01', nl_link: 'javascript:alert(1)' },
  ],
  rounds: [
    { cr_id: 7, cr_name: 'Aptitude', cr_round_type: 'MCQ', cr_prev_round_id: null, cr_next_round_id: 8, crsc_id: 70, crsc_sub_category_name: 'Quant', crsc_questions: 20, crsc_total_time: 30, crsc_desc: '<b>Numbers</b> and ratios' },
    { cr_id: 8, cr_name: 'HR', cr_round_type: 'INTERVIEW', cr_prev_round_id: 7, cr_next_round_id: null },
  ],
  topics: { 7: [{ crt_id: 51, crt_topic_name: 'Graphs' }], 8: [{ crt_id: 53, crt_topic_name: 'HR questions' }] },
  tests: {
    51: [{ cta_id: 501, cta_attachment_id: 9001, title: 'Graphs set 1', given_time: 20 }, { cta_id: 502, cta_attachment_id: 9002, title: 'Full Test', given_time: 60 }],
    53: [{ cta_id: 531, cta_attachment_id: 9031, title: 'HR mock' }],
  },
  results: [{ ctaa_topic_attachment_id: 501, ctaa_percentage: 30, ctaa_created_at: '2025-06-01T10:00:00Z' }],
  syllabus: [{ crs_id: 1, crs_title: 'Quant', crs_desc: 'Percentages, ratios and time & work.' }],
};

/** Puts the catalogue above on a running fake server; returns the bookmark list it keeps. */
export function installCatalogue(fake, data = catalogue) {
  const bookmarks = [];
  let nextBookmark = 40;
  const has = (url, key) => url.searchParams.get(key);
  fake.route(`GET ${sapi('/company')}`, (req, body, params, url) => {
    const id = has(url, 'com_id');
    const all = [...data.withTests, ...data.comingSoon];
    if (id) {
      const found = all.find((e) => String(e.com_id) === id);
      return found ? json(200, { data: [found] }) : json(404, { message: 'Company not found' });
    }
    const kind = has(url, 'com_module_type');
    const withTests = has(url, 'has_tests') !== 'false';
    const ids = has(url, 'com_ids')?.split(',');
    const list = (withTests ? data.withTests : data.comingSoon)
      .filter((e) => e.com_module_type === kind)
      .filter((e) => !ids || ids.includes(String(e.com_id)));
    return json(200, { data: list, total: list.length });
  });
  fake.route(`GET ${sapi('/company/types')}`, () => json(200, { data: [{ company_type_id: 1, company_type_name: 'Product' }] }));
  fake.route(`POST ${sapi('/company/card_meta')}`, (req, body) =>
    json(200, { data: (body?.company_ids ?? []).map((id) => ({ company_id: id, rounds: data.rounds.filter(() => id === 1).map((r) => ({ cr_name: r.cr_name })) })) }),
  );
  fake.route(`POST ${sapi('/company/my_test/stats')}`, (req, body) =>
    json(200, { data: (body?.company_ids ?? []).map((id) => ({ company_id: id, ...(data.stats[id] ?? { total_attachments: 2, user_attempted_attachments: 0, total_percentage: 0 }) })) }),
  );
  fake.route(`GET ${sapi('/company/bookmark')}`, () => json(200, { data: bookmarks }));
  fake.route(`POST ${sapi('/company/bookmark')}`, (req, body) => {
    const b = { cb_id: nextBookmark++, cb_company_id: body?.cb_company_id, cb_user_id: body?.cb_user_id };
    bookmarks.push(b);
    return json(200, { data: b });
  });
  fake.route(`DELETE ${sapi('/company/bookmark')}`, (req, body, params, url) => {
    const i = bookmarks.findIndex((b) => String(b.cb_id) === has(url, 'cb_id'));
    if (i < 0) return json(404, { message: 'No such bookmark' });
    bookmarks.splice(i, 1);
    return json(200, { message: 'removed' });
  });
  fake.route(`GET ${sapi('/company/dashboard/weak_topics')}`, () => json(200, { data: data.weakTopics }));
  fake.route(`GET ${sapi('/company/dashboard/details/recommended_companies')}`, (req, body, params, url) =>
    json(200, { data: has(url, 'topic_name') === 'Graphs' ? data.withTests.filter((e) => e.com_module_type === has(url, 'company_type')) : [] }),
  );
  fake.route(`GET ${sapi('/newsletter')}`, () => json(200, { data: data.news }));
  fake.route(`GET ${sapi('/company/rounds')}`, (req, body, params, url) => json(200, { data: has(url, 'cr_company_id') === '1' ? data.rounds : [] }));
  fake.route(`GET ${sapi('/company/rounds/topics')}`, (req, body, params, url) => json(200, { data: data.topics[has(url, 'crt_company_round_id')] ?? [] }));
  fake.route(`GET ${sapi('/company/rounds/topics/attachments')}`, (req, body, params, url) => json(200, { data: data.tests[has(url, 'cta_company_topic_id')] ?? [] }));
  fake.route(`POST ${sapi('/company/rounds/topics/result')}`, (req, body) =>
    json(200, { data: data.results.filter((r) => (body?.attachments_ids ?? []).includes(r.ctaa_topic_attachment_id)) }),
  );
  fake.route(`GET ${sapi('/company/syllabus')}`, () => json(200, { data: data.syllabus }));
  return bookmarks;
}
