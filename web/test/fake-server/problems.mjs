// Bank problems on the fake server, with a small judge for POST /code/submit: a JavaScript
// solution is correct when it contains the problem's `answer` marker, and a line "// judge says: {text}"
// makes the judge answer with that error.
// The default roadmap's topic card (playlist 9, "Two pointers": 3 problems, 1 solved) and its problems.
const twoPointers = [
  [9101, 'Pair With Target Sum', 'EASY', true],
  [9102, 'Remove Duplicates', 'EASY', false],
  [9103, 'Container With Most Water', 'MEDIUM', false],
];
function seed(problems, playlists) {
  for (const [id, name, difficulty] of twoPointers) {
    problems.set(String(id), {
      id, name, difficulty, expected_time: 15, description: `Statement of ${name}`,
      public_test_case: JSON.stringify([{ input: { a: 1 }, output: 1 }]),
      code_languages: [{ language: 'js', starter_code: 'function solve(a) {\n  return a;\n}' }],
      code_tags: [{ tag: 'Two Pointers' }],
      answer: 'SOLVED',
    });
  }
  playlists.set('9', {
    playlist: { playlist_id: 9, name: 'Two pointers', description: 'Walk two ends of an array towards each other' },
    tags: [],
    progress: { total: 3, solved: 1 },
    sections: [{ section_id: 31, name: 'Basics', total: 3, solved: 1 }],
    questions: twoPointers.map(([question_id, name, difficulty, solved]) => ({ question_id, name, difficulty, solved, section_id: 31, playlist_id: 9 })),
  });
}

export function createProblemBank() {
  const problems = new Map();
  const playlists = new Map();
  seed(problems, playlists);
  return {
    /** put({ id, name, ..., code_languages, code_tags, answer }) */
    put(p) {
      problems.set(String(p.id), p);
      return p;
    },
    get: (id) => problems.get(String(id)),
    putPlaylist(pl) {
      playlists.set(String(pl.playlist_id), pl);
    },
    playlist: (id) => playlists.get(String(id)),
    clear() {
      problems.clear();
      playlists.clear();
    },
  };
}

/** The judge's reply for a submission of `code` to problem `p`. */
export function judge(p, body) {
  const code = String(body?.code ?? '');
  const error = /\/\/ judge says: (.*)/.exec(code)?.[1];
  if (error) return { output: { passed: false, error }, time: 0.01 };
  const passed = Boolean(p.answer) && code.includes(p.answer);
  let cases = [];
  try {
    cases = body?.case ? JSON.parse(body.case) : [];
  } catch {
    cases = [];
  }
  const first = cases[0] ?? {};
  if (body?.case) {
    const result = passed ? (first.output ?? first.expected ?? null) : 'wrong';
    return { output: { passed, result, expected: first.output ?? first.expected, input: first.input }, time: 0.0421 };
  }
  return { output: { passed, result: passed ? 1 : 'wrong', expected: 1, input: { n: 3 } }, time: 0.25 };
}

export function problemRoutes(bank, user) {
  const unauthorised = { status: 401, body: { message: 'Unauthorized' } };
  const notFound = { status: 404, body: { message: 'Question not found' } };
  return {
    'GET /sapi/v1/code/questions/:id': (req, body, params) => {
      if (!user(req)) return unauthorised;
      const p = bank.get(params.id);
      if (!p) return notFound;
      const { code_languages = [], code_tags = [], answer, ...question } = p;
      return { status: 200, body: { question, code_languages, code_tags } };
    },
    'GET /sapi/v1/code/questions/:id/hints': (req, body, params) => {
      if (!user(req)) return unauthorised;
      return { status: 200, body: { hints: bank.get(params.id)?.hints ?? [] } };
    },
    'GET /sapi/v1/code/playlists/:id': (req, body, params) => {
      if (!user(req)) return unauthorised;
      const pl = bank.playlist(params.id);
      return pl ? { status: 200, body: pl } : { status: 404, body: { message: 'Playlist not found' } };
    },
    'POST /sapi/v1/code/submit': (req, body) => {
      if (!user(req)) return unauthorised;
      const p = bank.get(body?.question_id);
      if (!p) return notFound;
      return { status: 200, body: judge(p, body) };
    },
  };
}
