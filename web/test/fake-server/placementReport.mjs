// The placement report's test endpoints on the fake server. Every reply comes from the `data`
// handed to installReport; a name in `failing` answers 500 until the test heals it.
import { installOverview } from './placementOverview.mjs';

const json = (status, body) => ({ status, body });
const base = '/sapi/v1/company/dashboard/details';
const sapi = (path) => `${base}${path}`;

/** The report's section endpoints, by the names `failing` takes. */
export const reportPaths = {
  myScores: sapi('/my_scores'), history: sapi('/history'), campus: sapi('/campus_topic_avg'),
  entries: sapi('/companyWiseAvg'), types: sapi('/comTypeWiseAvg'), tags: sapi('/topicTagsWiseAvg'),
};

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
  const answer = (name, body) => () => (failed.has(name) ? json(500, { message: 'Server error' }) : json(200, body()));
  fake.route(`GET ${reportPaths.myScores}`, answer('myScores', () => ({ data: data.myScores ?? [] })));
  fake.route(`GET ${reportPaths.campus}`, answer('campus', () => ({ data: data.campus ?? [] })));
  fake.route(`GET ${reportPaths.entries}`, answer('entries', () => ({ data: data.entries ?? [] })));
  fake.route(`GET ${reportPaths.types}`, answer('types', () => ({ data: data.types ?? [] })));
  fake.route(`GET ${reportPaths.tags}`, answer('tags', () => ({ data: data.tags ?? [] })));
  fake.route(`GET ${reportPaths.history}`, (req, body, params, url) =>
    answer('history', () => {
      const all = data.history ?? [];
      const page = Number(url.searchParams.get('page')) || 1;
      const limit = Number(url.searchParams.get('limit')) || 5;
      return { data: all.slice((page - 1) * limit, page * limit), total: all.length };
    })(),
  );
  return { heal: (name) => failed.delete(name) };
}
