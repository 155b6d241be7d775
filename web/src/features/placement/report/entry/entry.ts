// The final report of one company, role or exam for one student: the entry's rounds, topics and
// tests with the student's scores, the four cards and the weakest topics.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { kindOf, linkedOrder, roundTypeOf, testName, type Kind, type RoundType } from '@/features/placement/catalogue';
import { isObject, num, recordOf, text, type Row } from '@/features/placement/records';

export interface EntryTest {
  id: string;
  placementId: string;
  name: string;
  /** The student's score on it; null when not taken. */
  percentage: number | null;
}

export interface EntryTopic {
  id: string;
  name: string;
  roundName: string;
  subCategory: string | null;
  type: RoundType;
  tests: EntryTest[];
}

export interface EntrySubCategory {
  id: string;
  name: string;
  topics: EntryTopic[];
}

export interface EntryRound {
  id: string;
  name: string;
  type: RoundType;
  /** Topics straight under the round. */
  topics: EntryTopic[];
  subCategories: EntrySubCategory[];
}

export interface EntryReport {
  entryId: string;
  name: string;
  kind: Kind | null;
  rounds: EntryRound[];
}

export interface EntryParams {
  entryId: string;
  userId: string;
  campusId: string;
}

export const entryFresh = 60_000;

export const entryKeys = {
  overview: (p: EntryParams) => ['placement', 'entry-report', 'overview', p.entryId, p.userId, p.campusId] as const,
  ranking: (p: EntryParams) => ['placement', 'entry-report', 'ranking', p.entryId, p.userId, p.campusId] as const,
};

const listOf = (v: unknown): Row[] => (Array.isArray(v) ? v.filter(isObject) : []);
const idOf = (v: unknown, fallback: string) => (v === undefined || v === null || v === '' ? fallback : String(v));

/** The student's score on a test: its `Attempt` record (or the first of a list of them). */
function scoreOf(t: Row): number | null {
  const attempt = Array.isArray(t.Attempt) ? t.Attempt.find(isObject) : t.Attempt;
  return isObject(attempt) ? num(attempt.ctaa_percentage) : null;
}

function readTopics(rows: unknown, roundName: string, type: RoundType, subCategory: string | null, where: string): EntryTopic[] {
  // ids stand in for missing ones so that an odd row is still shown, once
  const keyed = listOf(rows).map((r, i) => ({ r, id: idOf(r.crt_id, `${where}#${i}`) }));
  return linkedOrder(keyed, (k) => k.r.crt_prev_topic_id, (k) => k.r.crt_next_topic_id, (k) => k.id).map(({ r, id }) => ({
    id,
    name: text(r.crt_topic_name ?? r.crt_name ?? r.topic_name),
    roundName,
    subCategory,
    type: r.crt_round_type !== undefined ? roundTypeOf(r.crt_round_type) : type,
    tests: listOf(r.Attachments).map((t, i) => ({
      id: idOf(t.cta_id, `${id}#${i}`),
      placementId: text(t.cta_attachment_id),
      name: testName(t) || `Test ${i + 1}`,
      percentage: scoreOf(t),
    })),
  }));
}

/** The overview reply as the report shows it: rounds and topics in their linked order; null without an entry. */
export function readEntryReport(body: unknown): EntryReport | null {
  const r = recordOf(body);
  if (!r || ((r.com_id === undefined || r.com_id === null) && !Array.isArray(r.Rounds))) return null;
  const keyed = listOf(r.Rounds).map((x, i) => ({ x, id: idOf(x.cr_id, `#${i}`) }));
  const rounds = linkedOrder(keyed, (k) => k.x.cr_prev_round_id, (k) => k.x.cr_next_round_id, (k) => k.id).map(({ x, id }) => {
    const name = text(x.cr_name ?? x.cr_round_name);
    const type = roundTypeOf(x.cr_round_type ?? x.cr_type);
    return {
      id,
      name,
      type,
      topics: readTopics(x.Topics, name, type, null, id),
      subCategories: listOf(x.SubCats).map((s, i) => {
        const subId = idOf(s.crsc_id, `${id}/${i}`);
        const subName = text(s.crsc_sub_category_name ?? s.crsc_name);
        return { id: subId, name: subName, topics: readTopics(s.Topics, name, type, subName, `${id}/${subId}`) };
      }),
    };
  });
  return { entryId: text(r.com_id), name: text(r.com_name), kind: kindOf(r.com_module_type), rounds };
}

/** Every topic of a round: its own first, then those of its sub-categories. */
export const roundTopics = (round: EntryRound): EntryTopic[] => [...round.topics, ...round.subCategories.flatMap((s) => s.topics)];

export const reportTopics = (report: EntryReport): EntryTopic[] => report.rounds.flatMap(roundTopics);

/** "{r} Rounds •  {t} Topics". */
export const countsLine = (report: EntryReport) => `${report.rounds.length} Rounds •  ${reportTopics(report).length} Topics`;

const mean = (xs: number[]) => (xs.length ? xs.reduce((a, b) => a + b, 0) / xs.length : null);
const taken = (topic: EntryTopic) => topic.tests.map((t) => t.percentage).filter((p): p is number => p !== null);

export interface CampusStanding {
  average: number | null;
  rank: number | null;
}

/** The campus figures of the ranking reply. */
export function readRanking(body: unknown): CampusStanding {
  const r = recordOf(body);
  const rank = num(r?.rank);
  return { average: num(r?.average), rank: rank !== null && rank > 0 ? rank : null };
}

export interface EntryCard {
  label: 'Tests Completed' | 'Your Score' | 'Campus Avg Score' | 'Campus Rank';
  value: string;
}

const percent = (p: number | null) => (p === null ? '-' : `${Math.round(p)}%`);

export function entryCards(report: EntryReport, ranking: CampusStanding | null): EntryCard[] {
  const tests = reportTopics(report).flatMap((t) => t.tests);
  const scores = tests.map((t) => t.percentage).filter((p): p is number => p !== null);
  return [
    { label: 'Tests Completed', value: `${scores.length} / ${tests.length}` },
    { label: 'Your Score', value: percent(mean(scores)) },
    { label: 'Campus Avg Score', value: percent(ranking?.average ?? null) },
    { label: 'Campus Rank', value: ranking?.rank ? String(ranking.rank) : '-' },
  ];
}

export interface WeakArea {
  topic: EntryTopic;
  /** "{round}- {topic}" or "{round} ({sub-category})- {topic}". */
  name: string;
  percentage: number;
  attempted: number;
  tests: number;
}

export const weakLimit = 6;
export const weakBelow = 45;

/** Topics with a taken test whose average rounds below 45, lowest first, at most 6. */
export function weakAreas(report: EntryReport): WeakArea[] {
  const out: (WeakArea & { average: number })[] = [];
  for (const topic of reportTopics(report)) {
    const scores = taken(topic);
    const avg = mean(scores);
    if (avg === null || Math.round(avg) >= weakBelow) continue;
    const where = topic.subCategory ? `${topic.roundName} (${topic.subCategory})` : topic.roundName;
    out.push({ topic, name: `${where}- ${topic.name}`, average: avg, percentage: Math.round(avg), attempted: scores.length, tests: topic.tests.length });
  }
  return out.sort((a, b) => a.average - b.average).slice(0, weakLimit).map(({ average, ...w }) => w);
}

const client = (c?: AxiosInstance) => c ?? authorisedHttpClient;
const query = (p: EntryParams) => ({ company_id: p.entryId, user_id: p.userId, campus_id: p.campusId });

export async function fetchEntryOverview(p: EntryParams, c?: AxiosInstance): Promise<EntryReport | null> {
  const res = await client(c).get(apiUrl('GET /company/dashboard/details/company/overview'), { params: query(p) });
  return readEntryReport(res.data);
}

export async function fetchEntryRanking(p: EntryParams, c?: AxiosInstance) {
  const res = await client(c).get(apiUrl('GET /company/dashboard/details/company/ranking'), { params: query(p) });
  return readRanking(res.data);
}
