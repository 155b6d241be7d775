// The test editor's settings lists, bulk upload and AI generation for the browser tests.
// Tests change `data` (the upload's status replies, the AI reply). Given the test editor's data,
// an upload's sheet goes into its test when the job is reported done.
import { tokenUser } from './server.mjs';
import { sheetQuestions } from './staffTests.mjs';

const json = (status, body) => ({ status, body });
const unauthorised = json(401, { message: 'Unauthorized' });
const doneStates = ['Completed', 'Partial_Failed'];

/** A row of the question sheet as the test editor stores a single choice question. */
const editorQuestion = (row) => ({
  otq_question: row.question, otq_question_type: 'SINGLE_CHOICE', otq_blob: '[]', otq_marks: 1, otq_answer: '',
  options: [1, 2, 3, 4].map((i) => ({ oto_option: row[`option${i}`], oto_is_answer: Number(row.answer) === i, oto_blob: '[]' })),
});

export function installTestEditorPublishRoutes(fake, editor = null) {
  const data = {
    /**
     * Replies of the upload status, one per request; the last one repeats. Null: the job's own
     * state ("Completed" for a readable sheet, "Failed" for any other file).
     */
    statuses: [{ status: 'Completed' }],
    uploadReply: { test_id: 72, operation_id: 'op-1' },
    aiQuestions: [],
    /** operation id → { testId, rows (null: the file was no sheet), applied } */
    jobs: new Map(),
  };
  let statusCalls = 0;
  /** The job's questions go into its test once, when it is first reported done. */
  const finish = (op, status) => {
    const job = data.jobs.get(op);
    if (!job || job.applied || !doneStates.includes(status) || !job.rows) return;
    job.applied = true;
    const t = editor?.tests[job.testId];
    if (!t) return;
    t.questions = editor.store(job.rows.map(editorQuestion).reverse(), t.ot_id, t.questions);
    t.ot_updated_at = new Date().toISOString();
  };
  const routes = {
    'GET /api/v1/school': () => json(200, { data: [{ id: 11, name: 'Fixture School' }, { id: 12, name: 'Second School' }] }),
    'GET /api/v1/classesbyschoolid': (req, body, params, url) =>
      json(200, { classes: url.searchParams.get('school_id') === '12' ? [{ id: 10, name: 'Data Science' }, { id: 14, name: 'Physics' }] : [{ id: 10, name: 'Data Science' }] }),
    'GET /api/v1/subjects/:id': (req, body, params) => json(200, { subjects: [{ id: Number(params.id) * 10 + 1, name: `Semester ${params.id}-1` }] }),
    'GET /api/v1/admin/categories/divisions': (req, body, params, url) =>
      json(200, { divisions: [{ id: `d${url.searchParams.get('sub_category_id')}`, name: 'Division A' }] }),
    'POST /api/v1/test/v2/questions/upload': async (req, body, params, url) => {
      if (!tokenUser(req)) return unauthorised;
      const testId = url.searchParams.get('test_id') ?? String(data.uploadReply?.test_id ?? '');
      if (editor && url.searchParams.has('test_id') && !editor.tests[testId]) return json(404, { message: 'Test not found' });
      const op = data.uploadReply?.operation_id;
      if (op) data.jobs.set(op, { testId, rows: await sheetQuestions(req), applied: false });
      return json(200, data.uploadReply);
    },
    'GET /api/v1/test/v2/questions/upload/status': (req, body, params, url) => {
      const op = url.searchParams.get('operation_id');
      const job = data.jobs.get(op);
      const reply = data.statuses
        ? data.statuses[Math.min(statusCalls++, data.statuses.length - 1)]
        : job?.rows
          ? { status: 'Completed', message: `${job.rows.length} questions added` }
          : { status: 'Failed', message: 'The file could not be read' };
      finish(op, reply.status);
      return json(200, reply);
    },
    // the questions made for a saved test are stored in it, first, under the ids they come with
    'POST /api/v1/test/v2/questions/ai': (req, body) => {
      if (!tokenUser(req)) return unauthorised;
      const t = body?.test_id === undefined ? null : editor?.tests[body.test_id];
      if (editor && body?.test_id !== undefined && !t) return json(404, { message: 'Test not found' });
      if (t) {
        const all = [...data.aiQuestions.map((q) => ({ ...q, otq_test_id: t.ot_id })), ...t.questions];
        t.questions = all.map((q, i) => ({ ...q, otq_prev_ques_id: all[i - 1]?.otq_id ?? null, otq_next_ques_id: all[i + 1]?.otq_id ?? null }));
        t.ot_updated_at = new Date().toISOString();
      }
      return json(200, { created_questions: data.aiQuestions });
    },
  };
  for (const [k, h] of Object.entries(routes)) fake.route(k, h);
  data.resetStatus = () => void (statusCalls = 0);
  return data;
}
