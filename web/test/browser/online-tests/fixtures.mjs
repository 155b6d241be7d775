// Test lists as the native side answers them, and its cache files, for the online-test suites.
const hour = 3_600_000;

/** A list entry {overview, details, attempts}; dates are hours from now. */
export function testEntry({ id, title = `Test ${id}`, fromHours = -1, toHours = 1, attempts = 0, declared = 0, ...overview }) {
  const now = Date.now();
  const attemptIds = Array.from({ length: attempts }, (_, i) => `srv-${id}-${i + 1}`);
  return {
    overview: {
      ot_id: id,
      ot_title: title,
      ot_desc: `About ${title}`,
      ot_total_marks: 10,
      ot_duration: 30,
      ot_negative_marking: 0,
      ot_passing_percentage: 40,
      ot_maximum_attempts: 3,
      ot_start_date: fromHours === null ? '' : new Date(now + fromHours * hour).toISOString(),
      ot_end_date: toHours === null ? '' : new Date(now + toHours * hour).toISOString(),
      ot_result_declared: declared,
      ot_no_of_questions: 2,
      total_attempts: attempts,
      attempt_ids: attemptIds.join(','),
      attempted_at: attemptIds.map(() => new Date(now - hour).toISOString()).join(','),
      ...overview,
    },
    details: { questions: [] },
    attempts: attemptIds.map((ta_id) => ({ TestAttemptOverview: { ta_id, ta_test_id: id, ta_updated_at: new Date(now - hour).toISOString() } })),
  };
}

/** A cache file's text as the native side keeps it. */
export const cacheFile = (data) => JSON.stringify({ data, timestamp: Date.now() });

/**
 * Bridge options whose `fetch_test_v2` answers `list()` and stores it in the user's cache file,
 * as the native command does when the server answered.
 */
export function testListBridge(list) {
  return {
    commands: {
      fetch_test_v2: (args, state) => {
        const data = list();
        state.cacheFiles.set(`${args.userId}-tests-list-v2`, cacheFile(data));
        return { status: 'success', message: null, data };
      },
    },
  };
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
