// The learner's side of contests on the fake server: starting an attempt, the attempts of the
// result page and the topic tags of the problem list. Contest records live with the contests.
export function createHackathonAttempts() {
  return {
    /** hackathon id → [{ attachment_id, flag, created_at }] as GET /hackathon/details/{id} answers */
    attempts: new Map(),
    /** what GET /code/tags answers: [{ tag_id, tag }] */
    tags: [],
    /** the message of a start */
    startMessage: 'Hackathon started',
    /** hackathon id → the start reply's body, to answer one start differently */
    startReplies: new Map(),
    clear() {
      this.attempts.clear();
      this.tags = [];
      this.startReplies.clear();
    },
  };
}

/** `contests.failing` ("METHOD path" → status) makes these fail as it does the contest routes. */
export function hackathonRoutes(h, contests, user) {
  const unauthorised = { status: 401, body: { message: 'Unauthorized' } };
  const failed = (key) => {
    const status = contests.failing.get(key);
    return status ? { status, body: { message: `failed ${status}` } } : null;
  };
  let next = 1;
  return {
    'GET /api/v1/hackathon/user/:id': (req, body, params, url) => {
      if (!user(req)) return unauthorised;
      const failure = failed('GET /hackathon/user');
      if (failure) return failure;
      if (url.searchParams.get('flag') === 'ENDED') {
        // the attempt is over: the result page lists it ended, and a new start makes a new one
        const ended = (h.attempts.get(params.id) ?? []).find((a) => a.attachment_id === url.searchParams.get('attachment_id'));
        if (ended) ended.flag = 'ENDED';
        return { status: 200, body: { message: 'ok' } };
      }
      if (url.searchParams.get('flag') !== 'STARTED') return { status: 200, body: { message: 'ok' } };
      const given = h.startReplies.get(params.id);
      if (given) return { status: 200, body: given };
      const list = h.attempts.get(params.id) ?? [];
      // a started attempt is resumed, else a new one begins
      let attempt = list.find((a) => a.flag === 'STARTED');
      if (!attempt) {
        attempt = { attachment_id: `H${params.id}-${next++}`, flag: 'STARTED', created_at: new Date().toISOString() };
        h.attempts.set(params.id, [...list, attempt]);
      }
      return { status: 200, body: { message: h.startMessage, data: { attachment_id: attempt.attachment_id } } };
    },
    'GET /api/v1/hackathon/details/:id': (req, body, params) => {
      if (!user(req)) return unauthorised;
      const failure = failed('GET /hackathon/details');
      if (failure) return failure;
      const list = h.attempts.get(params.id) ?? [];
      return { status: 200, body: { Data: list, attempted_count: list.length, total_count: list.length } };
    },
    'GET /sapi/v1/code/tags': (req) => (user(req) ? { status: 200, body: { tags: h.tags } } : unauthorised),
  };
}
