// The test editor's endpoints for the browser tests: a draft test (72) with two saved questions,
// creation and update that keep the questions sent and answer with upload addresses, and the
// question edit and delete, all kept in `data` and moving the test's `ot_updated_at`. Tests change
// `data`.
import { tokenUser } from './server.mjs';

const json = (status, body) => ({ status, body });
const unauthorised = json(401, { message: 'Unauthorized' });
// the server reads its ids as integers: an id sent as text is refused, as a typed decoder does
export const isId = (v) => Number.isInteger(v);
export const badIds = json(400, { message: 'invalid request body: ids are numbers' });

const formFields = ['ot_title', 'ot_desc', 'ot_campus_id', 'ot_passing_percentage', 'ot_duration', 'ot_maximum_attempts', 'ot_start_date', 'ot_end_date', 'ot_is_draft', 'ot_is_active'];
const mappingLevels = [['categories', 'cats'], ['sub_categories', 'sub_cats'], ['divisions', 'divisions']];
const hasPicture = (blob) => {
  try {
    return /^image\//.test(JSON.parse(blob)[0] ?? '');
  } catch {
    return false;
  }
};

export function installTestEditorRoutes(fake, uploadUrl) {
  const data = {
    nextId: 95,
    /** The server's ids of stored questions and options. */
    nextQuestionId: 600,
    nextOptionId: 9500,
    /** While set (a promise), an update waits for it before it is applied and answered. */
    holdUpdate: null,
    /** How many picture addresses a create hands out. */
    questionUrls: 1,
    tests: {
      72: {
        ot_id: 72, ot_title: 'Draft Quiz', ot_desc: '', ot_campus_id: 11, ot_is_draft: true, ot_is_active: false,
        ot_passing_percentage: 40, ot_duration: 30, ot_maximum_attempts: 1,
        ot_start_date: '2026-03-01T09:00:00.000Z', ot_end_date: '2026-03-02T09:00:00.000Z', ot_updated_at: '2026-02-20T10:00:00.000Z',
        cats: {}, sub_cats: {}, divisions: {},
        questions: [
          {
            otq_id: 501, otq_question: 'What does &lt;b&gt; mean?', otq_question_type: 'SINGLE_CHOICE', otq_blob: '[]', otq_marks: 1,
            otq_prev_ques_id: null, otq_next_ques_id: 502, otq_answer: '',
            options: [
              { oto_id: 9001, oto_question_id: 501, oto_option: 'Bold', oto_is_answer: true, oto_blob: '[]' },
              { oto_id: 9002, oto_question_id: 501, oto_option: 'Break', oto_is_answer: false, oto_blob: '[]' },
            ],
          },
          { otq_id: 502, otq_question: 'Capital of France', otq_question_type: 'BLANK', otq_blob: '[]', otq_prev_ques_id: 501, otq_next_ques_id: null, otq_answer: 'Paris', options: [] },
        ],
      },
    },
  };
  /** Questions as sent (last first) stored in list order after `after`, with the server's ids and links. */
  const store = (sent = [], testId, after = []) => {
    const added = [...sent].reverse().map((q) => {
      const id = data.nextQuestionId++;
      return { ...q, otq_id: id, otq_test_id: testId, options: (q.options ?? []).map((o) => ({ ...o, oto_id: data.nextOptionId++, oto_question_id: id })) };
    });
    const all = [...after, ...added];
    return all.map((q, i) => ({ ...q, otq_prev_ques_id: all[i - 1]?.otq_id ?? null, otq_next_ques_id: all[i + 1]?.otq_id ?? null }));
  };
  const keysOf = (ids = []) => Object.fromEntries(ids.map((k) => [k, {}]));
  /** One address per stored question with a picture, and one per option with a picture. */
  const uploadUrls = (sent, testId) => ({
    question_upload_urls: sent.filter((q) => hasPicture(q.otq_blob)).map((_, i) => uploadUrl(`t${testId}-q${i}`)),
    options_upload_urls: sent.flatMap((q) => q.options ?? []).filter((o) => hasPicture(o.oto_blob)).map((_, i) => uploadUrl(`t${testId}-o${i}`)),
  });
  data.store = store;
  const routes = {
    'GET /api/v1/test/v2/details': (req, body, params, url) => {
      if (!tokenUser(req)) return unauthorised;
      const t = data.tests[url.searchParams.get('test_id')];
      return t ? json(200, { data: t }) : json(404, { message: 'Test not found' });
    },
    'POST /api/v1/test/v2/': (req, body) => {
      if (!tokenUser(req)) return unauthorised;
      const id = data.nextId++;
      const { questions, mappings, ...fields } = body;
      data.tests[id] = {
        ...fields, ot_id: id, cats: keysOf(mappings?.categories), sub_cats: keysOf(mappings?.sub_categories), divisions: keysOf(mappings?.divisions),
        questions: store(questions, id), ot_updated_at: new Date().toISOString(),
      };
      const urls = Array.from({ length: data.questionUrls }, (_, i) => uploadUrl(`t${id}-q${i}`));
      return json(201, { test_id: id, question_upload_urls: urls, options_upload_urls: [] });
    },
    'PATCH /api/v1/test/v2': async (req, body) => {
      if (!tokenUser(req)) return unauthorised;
      if (!isId(body?.ot_id)) return badIds;
      if (data.holdUpdate) await data.holdUpdate;
      const t = data.tests[body.ot_id];
      if (!t) return json(404, { message: 'Test not found' });
      for (const k of formFields) if (k in body) t[k] = body[k];
      for (const [from, to] of mappingLevels) {
        for (const k of body.delete?.[from] ?? []) delete t[to][k];
        for (const k of body.create?.[from] ?? []) t[to][k] = {};
      }
      const sent = body.questions ?? [];
      t.questions = store(sent, t.ot_id, t.questions);
      t.ot_updated_at = new Date().toISOString();
      return json(200, { test_id: t.ot_id, ...uploadUrls(sent, t.ot_id) });
    },
    'PATCH /api/v1/test/v2/questions': (req, body) => {
      if (!tokenUser(req)) return unauthorised;
      if (!isId(body?.otq_id) || !isId(body.otq_test_id) || !(body.options ?? []).every((o) => isId(o.oto_id))) return badIds;
      const t = data.tests[body.otq_test_id];
      const q = t?.questions.find((x) => x.otq_id === body.otq_id);
      if (!q) return json(404, { message: 'Question not found' });
      const options = (body.options ?? []).map((o) => [o, q.options.find((x) => x.oto_id === o.oto_id)]);
      if (options.some(([, stored]) => !stored)) return json(404, { message: 'Option not found' });
      for (const k of ['otq_question', 'otq_blob', 'otq_answer', 'otq_marks', 'otq_question_type']) if (k in body) q[k] = body[k];
      for (const [sent, stored] of options) for (const k of ['oto_option', 'oto_is_answer', 'oto_blob']) if (k in sent) stored[k] = sent[k];
      t.ot_updated_at = new Date().toISOString();
      return json(200, {
        upload_urls: 'otq_blob' in body && hasPicture(body.otq_blob) ? [uploadUrl(`q${q.otq_id}`)] : [],
        option_urls: options.filter(([sent]) => 'oto_blob' in sent && hasPicture(sent.oto_blob)).map(([, o]) => uploadUrl(`o${o.oto_id}`)),
      });
    },
    'DELETE /api/v1/test/v2/questions/': (req, body, params, url) => {
      if (!tokenUser(req)) return unauthorised;
      const t = data.tests[url.searchParams.get('test_id')];
      const id = Number(url.searchParams.get('question_id'));
      if (!t || !t.questions.some((q) => q.otq_id === id)) return json(404, { message: 'Question not found' });
      const left = t.questions.filter((q) => q.otq_id !== id);
      t.questions = left.map((q, i) => ({ ...q, otq_prev_ques_id: left[i - 1]?.otq_id ?? null, otq_next_ques_id: left[i + 1]?.otq_id ?? null }));
      t.ot_updated_at = new Date().toISOString();
      return json(200, { message: 'Question deleted' });
    },
    'POST /api/v1/test/v2/cats/parent': () => json(200, { cats: [], sub_cats: [] }),
  };
  for (const [k, h] of Object.entries(routes)) fake.route(k, h);
  return data;
}
