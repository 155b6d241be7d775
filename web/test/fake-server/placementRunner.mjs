// One preparation test on the fake server for the runner and result pages: its sections and
// questions, one attempt the server holds, answer marks (answered by `state.markReply`, which may
// return a promise to hold a mark back; an accepted one is kept in the attempt's answers, which
// the active-attempt answer returns), the ENDED call and the finished attempt's result.
const json = (status, body) => ({ status, body });
const sapi = (path) => `/sapi/v1${path}`;

export const runnerTest = {
  placementId: 77,
  title: 'Arrays set 1',
  minutes: 20,
  sections: [
    { pps_id: 31, title: 'Arrays', question_source: 'THEORY', questions: [{ question_id: 101 }, { question_id: 102 }] },
  ],
  theory: [
    {
      tq_id: 101, question: 'Which index does an array start at? <img src=x onerror=alert(1)>', question_type: 'SINGLE_CHOICE', blob: 'null',
      options: [{ tqo_id: 1, option: 'Zero', blob: 'null' }, { tqo_id: 2, option: 'One', blob: 'null' }, { tqo_id: 3, option: 'Two', blob: 'null' }],
    },
    {
      tq_id: 102, question: 'Pick the sorted arrays', question_type: 'MULTIPLE_CHOICE', blob: 'null',
      options: [{ tqo_id: 4, option: '[1, 2]', blob: 'null' }, { tqo_id: 5, option: '[2, 1]', blob: 'null' }],
    },
  ],
  codingSection: { pps_id: 32, title: 'Coding', question_source: 'CODE', questions: [{ question_id: 7001 }] },
  problem: {
    id: 7001, name: 'Sum of two', difficulty: 'EASY', description: 'Add **a** and **b**.', answer: 'return a + b',
    public_test_case: JSON.stringify([{ input: { a: 1, b: 2 }, output: 3 }]),
    code_languages: [{ language: 'js', starter_code: 'function sum(a, b) {\n}\n' }],
  },
};

/**
 * Installs the test; returns the state the test looks at and steers:
 * { attempt, marks, ended, recorded, markReply(body) → answer | Promise<answer>, result, attempts }.
 */
export function installRunner(fake, { coding = false, running = false, now = Date.now() } = {}) {
  const t = runnerTest;
  const state = {
    attempt: null,
    nextId: 900,
    marks: [],
    ended: [],
    recorded: [],
    answers: {},
    markReply: (body) => json(200, { data: { tqa_id: 5000 + Number(body.question_id) } }),
    result: null,
    attempts: [],
  };
  const begin = () => {
    const id = state.nextId++;
    state.attempt = { ppa_id: id, deadline_at: new Date(now + t.minutes * 60_000).toISOString() };
    return state.attempt;
  };
  if (running) begin();
  const sections = coding ? [...t.sections, t.codingSection] : t.sections;
  if (coding) fake.problems.put(t.problem);
  const pid = `/${t.placementId}`;

  fake.route(`GET ${sapi(`/placement${pid}`)}`, () => json(200, { placement: { placement_id: t.placementId, title: t.title, given_time: t.minutes }, sections }));
  fake.route(`GET ${sapi(`/placement/section/secure${pid}`)}`, () => json(200, { sections }));
  fake.route(`GET ${sapi('/theory/questions/secure')}`, (req, body, params, url) => {
    const ids = (url.searchParams.get('ids') ?? '').split(',');
    return json(200, { questions: t.theory.filter((q) => ids.includes(String(q.tq_id))) });
  });
  fake.route(`GET ${sapi(`/placement/attempt/active${pid}`)}`, () =>
    json(200, { attempt: state.attempt ? { ...state.attempt, server_now: new Date().toISOString() } : null, answers: state.answers, ended: null, server_now: new Date().toISOString() }),
  );
  fake.route(`POST ${sapi(`/placement/attempt${pid}`)}`, (req, body, params, url) => {
    const flag = url.searchParams.get('flag');
    if (flag === 'STARTED') {
      const a = state.attempt ?? begin();
      return json(200, { 'attachment-prefix': a.ppa_id, attempt: a });
    }
    state.ended.push({ prefix: url.searchParams.get('attachment_prefix'), body });
    state.attempt = null;
    return json(200, { message: 'ended' });
  });
  fake.route(`POST ${sapi('/theory/questions/mark')}`, async (req, body) => {
    state.marks.push(body);
    const [prefix] = String(body?.attachment_id ?? '').split('-');
    if (body?.attachment_type !== 'PLACEMENT' || body?.question_id === undefined) return json(400, { message: 'Invalid answer' });
    if (!state.attempt || String(state.attempt.ppa_id) !== prefix) return json(409, { code: 'ATTEMPT_ENDED', message: 'This attempt has ended' });
    const reply = await state.markReply(body);
    if (reply.status === 200) {
      const kept = (state.answers[body.attachment_id] ?? []).filter((a) => String(a.question_id) !== String(body.question_id));
      state.answers[body.attachment_id] = [...kept, { question_id: body.question_id, answered: String(body.answered ?? ''), tqa_id: reply.body?.data?.tqa_id ?? body.tqa_id ?? null }];
    }
    return reply;
  });
  fake.route(`GET ${sapi(`/placement/attempt${pid}`)}`, (req, body, params, url) => {
    const id = url.searchParams.get('attempt_id');
    if (id && state.result) return json(200, { data: { ppa_id: Number(id), ...state.result } });
    if (id) return json(404, { message: 'No such attempt' });
    return json(200, { attempts: state.attempts });
  });
  fake.route(`POST ${sapi('/company/my_test')}`, (req, body) => {
    state.recorded.push(body);
    return json(200, { message: 'saved' });
  });
  fake.route(`GET ${sapi('/company/rounds/topics/attachments/next')}`, () => json(200, { data: null }));
  fake.route(`GET ${sapi('/company/my_test/current_avg')}`, () => json(200, { data: { average: 52 } }));
  fake.route(`GET ${sapi('/company/my_test/attempts')}`, () => json(200, { data: [] }));
  return state;
}
