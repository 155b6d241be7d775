// Contests on the fake server: hackathon records, the attempt's end, the bank's pages and the
// solved list that the contest layout's drawer reads. Problem details come from the problem bank.
export function createContests() {
  return {
    /** [{ id, name, allowed_time, questions: [ids], question_list: [names] }] stored as the server sends them */
    hackathons: [],
    /** what GET /code/questions?page= answers: { count, questions } */
    bankPage: { count: 0, questions: [] },
    /** question ids the user has solved */
    passed: [],
    /** attachment id → submissions */
    attemptSubmissions: new Map(),
    /** "METHOD path" → status, to make one endpoint fail */
    failing: new Map(),
    putHackathon({ questions = [], question_list = [], ...h }) {
      this.hackathons.push({ ...h, questions: JSON.stringify(questions), question_list: JSON.stringify(question_list) });
    },
    clear() {
      this.hackathons.length = 0;
      this.bankPage = { count: 0, questions: [] };
      this.passed.length = 0;
      this.attemptSubmissions.clear();
      this.failing.clear();
    },
  };
}

export function contestRoutes(contests, bank, user) {
  const unauthorised = { status: 401, body: { message: 'Unauthorized' } };
  const guarded = (key, answer) => (req, body, params, url) => {
    if (!user(req)) return unauthorised;
    const status = contests.failing.get(key);
    if (status) return { status, body: { message: `failed ${status}` } };
    return answer(req, body, params, url);
  };
  return {
    'GET /api/v1/hackathon/list': guarded('GET /hackathon/list', (req, body, params, url) => {
      const id = url.searchParams.get('id');
      return { status: 200, body: { data: contests.hackathons.filter((h) => !id || String(h.id) === id), count: contests.hackathons.length } };
    }),
    'GET /api/v1/hackathon/user/:id': guarded('GET /hackathon/user', () => ({ status: 200, body: { message: 'ok' } })),
    'GET /sapi/v1/code/questions': guarded('GET /code/questions', (req, body, params, url) => {
      const ids = url.searchParams.get('ids');
      if (ids !== null) {
        const questions = ids.split(',').map((id) => bank.get(id)).filter(Boolean).map(({ answer, code_languages, ...q }) => q);
        return { status: 200, body: { questions, count: questions.length } };
      }
      return { status: 200, body: contests.bankPage };
    }),
    'GET /sapi/v1/code/passed': guarded('GET /code/passed', () => ({
      status: 200,
      body: { data: contests.passed.map((question_id) => ({ question_id })), count: contests.passed.length },
    })),
    'GET /sapi/v1/code/submissions/attachment/:id': guarded('GET /code/submissions/attachment', (req, body, params) => ({
      status: 200,
      body: { submissions: contests.attemptSubmissions.get(params.id) ?? [] },
    })),
  };
}
