// The test editor's settings lists, bulk upload and AI generation for the browser tests.
// Tests change `data` (the upload's status replies, the AI reply).
const json = (status, body) => ({ status, body });

export function installTestEditorPublishRoutes(fake) {
  const data = {
    /** Replies of the upload status, one per request; the last one repeats. */
    statuses: [{ status: 'Completed' }],
    uploadReply: { test_id: 72, operation_id: 'op-1' },
    aiQuestions: [],
  };
  let statusCalls = 0;
  const routes = {
    'GET /api/v1/school': () => json(200, { data: [{ id: 11, name: 'Fixture School' }, { id: 12, name: 'Second School' }] }),
    'GET /api/v1/classesbyschoolid': (req, body, params, url) =>
      json(200, { classes: url.searchParams.get('school_id') === '12' ? [{ id: 10, name: 'Data Science' }, { id: 14, name: 'Physics' }] : [{ id: 10, name: 'Data Science' }] }),
    'GET /api/v1/subjects/:id': (req, body, params) => json(200, { subjects: [{ id: Number(params.id) * 10 + 1, name: `Semester ${params.id}-1` }] }),
    'GET /api/v1/admin/categories/divisions': (req, body, params, url) =>
      json(200, { divisions: [{ id: `d${url.searchParams.get('sub_category_id')}`, name: 'Division A' }] }),
    'POST /api/v1/test/v2/questions/upload': () => json(200, data.uploadReply),
    'GET /api/v1/test/v2/questions/upload/status': () => json(200, data.statuses[Math.min(statusCalls++, data.statuses.length - 1)]),
    'POST /api/v1/test/v2/questions/ai': () => json(200, { created_questions: data.aiQuestions }),
  };
  for (const [k, h] of Object.entries(routes)) fake.route(k, h);
  data.resetStatus = () => void (statusCalls = 0);
  return data;
}
