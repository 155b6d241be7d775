// The staff placement-content endpoints for the browser tests: one preparation test with a
// THEORY section, the question sheet upload and its status, AI interview sets, one catalogue
// entry with a round, and the resume templates. Tests steer the replies through the state.
const json = (status, body) => ({ status, body });
const sapi = (path) => `/sapi/v1${path}`;

/** `storage` is the upload stand-in of staff.mjs: pictures are asked for at its addresses. */
export function installPlacementContent(fake, storage) {
  const state = {
    nextId: 500,
    test: { placement_id: 88, title: 'Aptitude drill', given_time: 30, description: 'Warm-up questions' },
    sections: [{ pps_id: 61, title: 'Numbers', description: '', marking_type: 'NORMAL', negative_marks: 0, question_source: 'THEORY', questions: [] }],
    questions: [],
    attempts: [
      { ppa_id: 701, first_name: 'Mira', last_name: 'Patel', attempt_count: 2, start_time: '2026-03-02T09:00:00Z', end_time: '2026-03-02T09:25:00Z', status: 'ENDED', score: 3, total_marks: 4 },
      { ppa_id: 702, first_name: 'Omar', last_name: 'Haddad', attempt_count: 1, start_time: '2026-03-02T10:00:00Z', status: 'STARTED' },
    ],
    /** Replies of GET /insert/excel/status, one per poll; the last one repeats. */
    statusReplies: [{ status: 'Processing' }],
    statusPolls: 0,
    sets: [],
    entry: { com_id: 9, com_name: 'Acme Systems', com_module_type: 'COMPANY', com_type_id: 1, com_difficulty: 'MEDIUM' },
    rounds: [{ cr_id: 40, cr_name: 'Aptitude', cr_info: 'Numbers and logic', cr_round_types: ['MCQ'], cr_time: 30, cr_prev_round_id: null, cr_next_round_id: null }],
    /** Status of PATCH /company/rounds/ (the link of a new round). */
    linkStatus: 200,
    templates: [
      { rt_id: 1, rt_name: 'Classic', rt_show_to_students: true },
      { rt_id: 2, rt_name: 'Compact', rt_show_to_students: false },
    ],
    entryTemplates: [1],
  };
  const id = () => state.nextId++;

  fake.route(`GET ${sapi('/placement')}`, () => json(200, { data: [state.test], total: 1 }));
  fake.route(`GET ${sapi('/placement/:id')}`, () => json(200, { placement: state.test, sections: state.sections }));
  fake.route(`GET ${sapi('/placement/section/:id')}`, () => json(200, { sections: state.sections }));
  fake.route(`POST ${sapi('/placement/section/question/')}`, (req, body) => {
    const s = state.sections.find((x) => String(x.pps_id) === String(body.section_id));
    for (const q of body.question_ids ?? []) s?.questions.push({ question_id: q });
    return json(200, { message: 'ok' });
  });
  fake.route(`GET ${sapi('/theory/questions')}`, (req, body, params, url) => {
    const ids = (url.searchParams.get('ids') ?? '').split(',');
    return json(200, { questions: state.questions.filter((q) => ids.includes(String(q.tq_id))) });
  });
  fake.route(`POST ${sapi('/theory/questions')}`, (req, body) => {
    const q = { tq_id: id(), ...body };
    state.questions.push(q);
    const wanted = (body.options ?? []).map((o, i) => (o.has_image ? storage.url(`q${q.tq_id}-o${i}`) : null)).filter(Boolean);
    return json(200, { question_id: q.tq_id, question_image_url: body.has_image ? storage.url(`q${q.tq_id}`) : null, image_upload_urls: wanted });
  });
  fake.route('POST /api/v1/theory/questions/upload', () => json(200, { operation_id: 'op-7', status: 'Processing' }));
  fake.route(`GET ${sapi('/insert/excel/status')}`, () => {
    const reply = state.statusReplies[Math.min(state.statusPolls, state.statusReplies.length - 1)];
    state.statusPolls++;
    return json(200, reply);
  });

  fake.route(`GET ${sapi('/placement/attempt/:id')}`, (req, body, params, url) => {
    const one = url.searchParams.get('attempt_id');
    if (one) return json(200, { data: { ppa_id: Number(one), score: 3, total_marks: 4, correct: 3, wrong: 1, blank: 0, details: [] } });
    return json(200, { attempts: state.attempts, total: state.attempts.length });
  });
  fake.route(`GET ${sapi('/aiinterview')}`, (req, body, params, url) => {
    const one = url.searchParams.get('ai_interview_id');
    if (one) return json(200, { data: state.sets.find((s) => String(s.ai_interview_id) === one) ?? null });
    return json(200, { data: state.sets });
  });
  fake.route(`POST ${sapi('/aiinterview')}`, (req, body) => {
    const s = { ai_interview_id: id(), ...body, questions: [] };
    state.sets.push(s);
    return json(200, { data: s });
  });
  fake.route(`POST ${sapi('/aiinterview/questions/')}`, () => json(200, { aiQues: {}, ques: {} }));

  fake.route(`GET ${sapi('/company')}`, () => json(200, { data: [state.entry], total: 1 }));
  fake.route(`GET ${sapi('/company/types')}`, () => json(200, { data: [{ company_type_id: 1, company_type_name: 'Product' }] }));
  // what students get from each asked entry, keyed by its id; entries it does not know are left out
  fake.route(`GET ${sapi('/company/completeness')}`, (req, body, params, url) => {
    const ids = (url.searchParams.get('com_ids') ?? '').split(',').filter(Boolean);
    if (!ids.length) return json(400, { message: 'com_ids is required' });
    const known = ids.filter((x) => x === String(state.entry.com_id));
    const tests = state.rounds.length ? 1 : 0;
    return json(200, {
      data: Object.fromEntries(known.map((x) => [x, { tests, interviews_not_linked: 1, syllabus_rounds: 0, experiences: 2, resume_templates: state.entryTemplates.length }])),
    });
  });
  fake.route(`GET ${sapi('/company/rounds')}`, () => json(200, { data: state.rounds }));
  fake.route(`POST ${sapi('/company/rounds')}`, (req, body) => {
    const r = { cr_id: id(), ...body };
    state.rounds.push(r);
    return json(200, { data: r });
  });
  fake.route(`PATCH ${sapi('/company/rounds/')}`, (req, body) => {
    if (state.linkStatus !== 200) return json(state.linkStatus, { message: 'link failed' });
    const r = state.rounds.find((x) => x.cr_id === body.cr_id);
    if (r) r.cr_next_round_id = body.cr_next_round_id;
    return json(200, { message: 'ok' });
  });
  fake.route(`GET ${sapi('/company/rounds/topics')}`, () => json(200, { data: [] }));
  fake.route(`GET ${sapi('/admin/resume_templates')}`, () => json(200, { data: state.templates }));
  fake.route(`GET ${sapi('/company/resume_templates')}`, () => json(200, { data: { rt_ids: state.entryTemplates } }));
  fake.route(`PUT ${sapi('/company/resume_templates')}`, (req, body) => {
    state.entryTemplates = body.rt_ids;
    return json(200, { message: 'ok' });
  });
  fake.route(`GET ${sapi('/company/resume_template_counts')}`, () => json(200, { data: { 9: state.entryTemplates.length } }));
  return state;
}
