// The test editor's endpoints for the browser tests: a draft test (72) with two saved questions,
// creation that answers with upload addresses, and the question edit. Tests change `data`.
const json = (status, body) => ({ status, body });

export function installTestEditorRoutes(fake, uploadUrl) {
  const data = {
    nextId: 95,
    /** How many picture addresses a create hands out. */
    questionUrls: 1,
    tests: {
      72: {
        ot_id: 72, ot_title: 'Draft Quiz', ot_desc: '', ot_campus_id: 11, ot_is_draft: true, ot_is_active: false,
        ot_passing_percentage: 40, ot_duration: 30, ot_maximum_attempts: 1,
        ot_start_date: '2026-03-01T09:00:00.000Z', ot_end_date: '2026-03-02T09:00:00.000Z',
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
  const routes = {
    'GET /api/v1/test/v2/details': (req, body, params, url) => {
      const t = data.tests[url.searchParams.get('test_id')];
      return t ? json(200, { data: t }) : json(404, { message: 'Test not found' });
    },
    'POST /api/v1/test/v2/': (req, body) => {
      const id = data.nextId++;
      data.tests[id] = { ...body, ot_id: id, cats: {}, sub_cats: {}, divisions: {}, questions: [] };
      const urls = Array.from({ length: data.questionUrls }, (_, i) => uploadUrl(`t${id}-q${i}`));
      return json(201, { test_id: id, question_upload_urls: urls, options_upload_urls: [] });
    },
    'PATCH /api/v1/test/v2/questions': () => json(200, { upload_urls: [], option_urls: [] }),
    'POST /api/v1/test/v2/cats/parent': () => json(200, { cats: [], sub_cats: [] }),
  };
  for (const [k, h] of Object.entries(routes)) fake.route(k, h);
  return data;
}
