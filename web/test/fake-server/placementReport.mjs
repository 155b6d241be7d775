// The placement report's test endpoints on the fake server. Every reply comes from the `data`
// handed to installReport; a name in `failing` answers 500 until the test heals it, and each
// endpoint counts its calls so a test can tell which sections asked again.
import { installOverview } from './placementOverview.mjs';

const json = (status, body) => ({ status, body });
const sapi = (path) => `/sapi/v1/company/dashboard/details${path}`;

/** A row of GET …/my_scores. */
export const myScore = (id, extra = {}) => ({
  attachment_id: id, topic_id: 11, topic_name: 'Arrays', test_name: `Test ${id}`, company_name: 'Acme', module: 'COMPANY',
  percentage: 60, accuracy: 70, answered: 10, duration_seconds: 300, attempted_at: new Date().toISOString(), ...extra,
});

/**
 * data: the overview's data (resumes, rankings, cards, weakTopics, targets, stats) plus
 * { myScores, history, campus, entries, types, tags }. Names for `failing`: myScores, history,
 * campus, entries, types, tags.
 */
export function installReport(fake, data = {}, { failing = [] } = {}) {
  installOverview(fake, data);
  const failed = new Set(failing);
  const calls = { myScores: 0, history: 0, campus: 0, entries: 0, types: 0, tags: 0 };
  const historyQueries = [];
  const answer = (name, body) => () => {
    calls[name] += 1;
    return failed.has(name) ? json(500, { message: 'Server error' }) : json(200, body());
  };
  fake.route(`GET ${sapi('/my_scores')}`, answer('myScores', () => ({ data: data.myScores ?? [] })));
  fake.route(`GET ${sapi('/campus_topic_avg')}`, answer('campus', () => ({ data: data.campus ?? [] })));
  fake.route(`GET ${sapi('/companyWiseAvg')}`, answer('entries', () => ({ data: data.entries ?? [] })));
  fake.route(`GET ${sapi('/comTypeWiseAvg')}`, answer('types', () => ({ data: data.types ?? [] })));
  fake.route(`GET ${sapi('/topicTagsWiseAvg')}`, answer('tags', () => ({ data: data.tags ?? [] })));
  fake.route(`GET ${sapi('/history')}`, (req, body, params, url) => {
    historyQueries.push(Object.fromEntries(url.searchParams));
    return answer('history', () => {
      const all = data.history ?? [];
      const page = Number(url.searchParams.get('page')) || 1;
      const limit = Number(url.searchParams.get('limit')) || 5;
      return { data: all.slice((page - 1) * limit, page * limit), total: all.length };
    })();
  });
  return { calls, historyQueries, heal: (name) => failed.delete(name) };
}
