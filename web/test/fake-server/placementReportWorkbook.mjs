// What "Download Excel" on the placement report reads, on the fake server: the overview's replies
// (readiness, targets, tried topics, interviews) and the report's own rows. `fail` names one path
// that answers 500, to see a failed gather.
import { installOverview } from './placementOverview.mjs';

const json = (status, body) => ({ status, body });
const sapi = (path) => `/sapi/v1${path}`;

/**
 * data: the installOverview data plus { myScores, history, campus, entries, types, tags, timeline, skills };
 * `fail`: a path such as '/company/dashboard/details/topicTagsWiseAvg'.
 */
export function installReportWorkbook(fake, data = {}, { fail = null } = {}) {
  installOverview(fake, data);
  const rows = {
    '/company/dashboard/details/my_scores': () => ({ data: data.myScores ?? [] }),
    '/company/dashboard/details/history': () => ({ data: data.history ?? [], total: (data.history ?? []).length }),
    '/company/dashboard/details/campus_topic_avg': () => ({ data: data.campus ?? [] }),
    '/company/dashboard/details/companyWiseAvg': () => ({ data: data.entries ?? [] }),
    '/company/dashboard/details/comTypeWiseAvg': () => ({ data: data.types ?? [] }),
    '/company/dashboard/details/topicTagsWiseAvg': () => ({ data: data.tags ?? [] }),
    '/aiinterview/dash/timeline': () => ({ data: data.timeline ?? [] }),
    '/aiinterview/dash/skills': () => ({ data: { skills: data.skills ?? [], unlabelled: 0 } }),
  };
  for (const [path, answer] of Object.entries(rows)) fake.route(`GET ${sapi(path)}`, () => json(200, answer()));
  if (fail) fake.route(`GET ${sapi(fail)}`, () => json(500, { message: 'Server error' }));
}
