// Test lists in the server's records, as the program's own list command takes them and answers
// them, and its cache files, for the online-test suites.
const hour = 3_600_000;

/** A list entry {overview, details, attempts} as the server sends it; dates are hours from now. */
export function testEntry({ id, title = `Test ${id}`, fromHours = -1, toHours = 1, attempts = 0, declared = 0, ...overview }) {
  const now = Date.now();
  const attemptIds = Array.from({ length: attempts }, (_, i) => `srv-${id}-${i + 1}`);
  return {
    overview: {
      // ids are texts and flags booleans: the program refuses a list that has them otherwise
      ot_id: String(id),
      ot_title: title,
      ot_desc: `About ${title}`,
      ot_total_marks: 10,
      ot_duration: 30,
      ot_negative_marking: 0,
      ot_passing_percentage: 40,
      ot_maximum_attempts: 3,
      ot_start_date: fromHours === null ? '' : new Date(now + fromHours * hour).toISOString(),
      ot_end_date: toHours === null ? '' : new Date(now + toHours * hour).toISOString(),
      ot_result_declared: Boolean(declared),
      ot_is_active: true,
      ot_is_draft: false,
      ot_campus_id: 11,
      campus_name: 'Fixture School',
      cat_id: '5',
      sub_cat_id: '41',
      division_id: '31',
      ot_no_of_questions: 2,
      total_attempts: attempts,
      attempt_ids: attemptIds.join(','),
      attempted_at: attemptIds.map(() => new Date(now - hour).toISOString()).join(','),
      ...overview,
    },
    details: { questions: [] },
    attempts: attemptIds.map((ta_id) => ({ TestAttemptOverview: { ta_id, ta_test_id: String(id), ta_updated_at: new Date(now - hour).toISOString() } })),
  };
}

/** A cache file's text as the native side keeps it. */
export const cacheFile = (data) => JSON.stringify({ data, timestamp: Date.now() });

/**
 * Bridge options for a page whose test list comes through the program's own `fetch_test_v2`: the
 * fake server answers the list `list()` gives, and the program's connectivity check asks it too.
 */
export function testListBridge(fake, list) {
  fake.route('GET /sapi/v1/sync/test', (req) =>
    /^Bearer \S+$/.test(req.headers.authorization ?? '') ? { status: 200, body: { data: list() } } : { status: 401, body: { message: 'Unauthorized' } },
  );
  return { probe: `${fake.origin}/api/v1/health` };
}

export const b64 = (text) => Buffer.from(text, 'utf8').toString('base64');

/** A question as the server sends it; `options` are [id, text] pairs. */
export const question = (id, text, type = 'SINGLE_CHOICE', options = [], pictures = []) => ({
  otq_id: id,
  otq_question: b64(text),
  otq_question_type: type,
  otq_blob: JSON.stringify(pictures),
  options: options.map(([oto_id, t]) => ({ oto_id, oto_option: b64(t), oto_blob: '[]' })),
});

/** A live test entry holding these questions. */
export function entryWithQuestions(id, questions, overview = {}) {
  const entry = testEntry({ id, ot_no_of_questions: questions.length, ...overview });
  entry.details = { questions };
  return entry;
}
