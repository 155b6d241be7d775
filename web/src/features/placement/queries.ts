// Server calls of the preparation catalogue and entry pages, and their queries. Every call goes
// through the authorised client; the cache layer sends these families to the secondary base.
import type { AxiosInstance } from 'axios';
import { useInfiniteQuery, useQueries, useQuery } from '@tanstack/react-query';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { currentUserId } from '@/lib/auth/currentUser';
import {
  byEntryId, groupRounds, latestPerTest, linkedOrder, salaryFilters, sortChoices,
  type Entry, type EntryStats, type Kind, type Round, type RoundType, type TestResult,
} from './catalogue';
import { isObject, num, recordOf, rowsOf, text, type Row } from './records';

export const pageSize = 30;
const cardMetaBatch = 60;

export interface CatalogueFilters {
  search: string;
  sort: string;
  type: string;
  difficulty: string;
  salary: string;
  saved: boolean;
}

export const placementKeys = {
  entries: (u: number, kind: Kind, f: CatalogueFilters, hasTests: boolean, saved: string) => ['placement', 'entries', u || null, kind, f, hasTests, saved] as const,
  types: (kind: Kind) => ['placement', 'types', kind] as const,
  cardMeta: (ids: string[]) => ['placement', 'card-meta', ids.join(',')] as const,
  stats: (u: number, ids: string[]) => ['placement', 'stats', u || null, ids.join(',')] as const,
  bookmarks: (u: number) => ['placement', 'bookmarks', u || null] as const,
  targets: (u: number) => ['placement', 'targets', u || null] as const,
  weakTopics: (u: number) => ['placement', 'weak-topics', u || null] as const,
  recommended: (u: number, topic: string, kind: Kind) => ['placement', 'recommended', u || null, topic, kind] as const,
  news: () => ['placement', 'news'] as const,
  history: (u: number) => ['placement', 'history', u || null] as const,
  entry: (id: string) => ['placement', 'entry', id] as const,
  plan: (u: number, id: string) => ['placement', 'plan', u || null, id] as const,
  syllabus: (id: string) => ['placement', 'syllabus', id] as const,
  experiences: (id: string) => ['placement', 'experiences', id] as const,
  templates: (id: string) => ['placement', 'resume-templates', id] as const,
};

const minutes = (n: number) => n * 60_000;
const client = (c?: AxiosInstance) => c ?? authorisedHttpClient;

// ---- the catalogue ----

export interface EntryPage {
  entries: Entry[];
  page: number;
  more: boolean;
}

/** The GET /company query of one page of a tab's list. */
export function entryParams(kind: Kind, page: number, f: CatalogueFilters, hasTests: boolean, savedIds: string[] | null): Record<string, unknown> {
  const params: Record<string, unknown> = { com_module_type: kind, page, limit: pageSize, has_tests: hasTests };
  if (f.search.trim()) params.com_name = f.search.trim();
  const sort = sortChoices.find((s) => s.value === f.sort);
  if (sort) params.sort_key = sort.key;
  if (f.type) params.com_type_id = f.type;
  if (f.difficulty) params.com_difficulty = f.difficulty;
  const salary = salaryFilters.find((s) => s.value === f.salary);
  if (salary) {
    params.com_min_salary = salary.min;
    if (salary.max !== null) params.com_max_salary = salary.max;
  }
  if (savedIds) params.com_ids = savedIds.join(',');
  return params;
}

export async function fetchEntries(params: Record<string, unknown>, c?: AxiosInstance): Promise<EntryPage> {
  const res = await client(c).get(apiUrl('GET /company'), { params });
  const entries = rowsOf(res.data).filter((r) => r.com_id !== undefined && r.com_id !== null) as Entry[];
  const page = Number(params.page) || 1;
  const total = num(res.data?.total ?? res.data?.count ?? res.data?.total_count);
  return { entries, page, more: total !== null ? page * pageSize < total : entries.length >= pageSize };
}

export async function fetchTypes(kind: Kind, c?: AxiosInstance): Promise<{ id: string; name: string }[]> {
  const res = await client(c).get(apiUrl('GET /company/types'), { params: { company_type_module: kind } });
  return rowsOf(res.data)
    .map((r) => ({ id: text(r.company_type_id ?? r.com_type_id), name: text(r.company_type_name ?? r.com_type_name) }))
    .filter((t) => t.id && t.name);
}

export interface CardMeta {
  rounds: string[];
  topics: string[];
}

const names = (v: unknown, key: string[]) =>
  (Array.isArray(v) ? v : [])
    .map((x) => (isObject(x) ? text(key.map((k) => x[k]).find((y) => y !== undefined && y !== null)) : text(x)))
    .filter(Boolean);

/** Rounds and topics per entry, asked for at most 60 entries a call. */
export async function fetchCardMeta(ids: string[], c?: AxiosInstance): Promise<Map<string, CardMeta>> {
  const out = new Map<string, CardMeta>();
  for (let i = 0; i < ids.length; i += cardMetaBatch) {
    const res = await client(c).post(apiUrl('POST /company/card_meta'), { company_ids: ids.slice(i, i + cardMetaBatch).map(Number) });
    for (const [id, r] of byEntryId(res.data)) {
      out.set(id, { rounds: names(r.rounds, ['cr_name', 'name']), topics: names(r.topics, ['crt_topic_name', 'topic_name', 'name']) });
    }
  }
  return out;
}

export async function fetchStats(userId: number, ids: string[], c?: AxiosInstance): Promise<Map<string, EntryStats>> {
  if (!ids.length) return new Map();
  const res = await client(c).post(apiUrl('POST /company/my_test/stats'), { user_id: userId, company_ids: ids.map(Number) });
  return byEntryId<EntryStats>(res.data);
}

export interface Bookmark {
  id: string;
  entryId: string;
}

export async function fetchBookmarks(userId: number, c?: AxiosInstance): Promise<Bookmark[]> {
  const res = await client(c).get(apiUrl('GET /company/bookmark'), { params: { cb_user_id: userId } });
  return rowsOf(res.data)
    .map((r) => ({ id: text(r.cb_id), entryId: text(r.cb_company_id) }))
    .filter((b) => b.id && b.entryId);
}

export const addBookmark = (userId: number, entryId: string, c?: AxiosInstance) =>
  client(c).post(apiUrl('POST /company/bookmark'), { cb_company_id: Number(entryId), cb_user_id: userId });

export const removeBookmark = (bookmarkId: string, c?: AxiosInstance) =>
  client(c).delete(apiUrl('DELETE /company/bookmark'), { params: { cb_id: bookmarkId } });

export type Targets = Record<Kind, Entry | null>;

export async function fetchTargets(c?: AxiosInstance): Promise<Targets> {
  const res = await client(c).get(apiUrl('GET /company/target'));
  const body = isObject(res.data?.data) ? res.data.data : isObject(res.data) ? res.data : {};
  const pick = (v: unknown) => (isObject(v) && v.com_id !== undefined && v.com_id !== null ? (v as Entry) : null);
  return { COMPANY: pick(body.company), ROLE: pick(body.role), SUBJECT: pick(body.subject) };
}

export const putTarget = (kind: Kind, entryId: string | null, c?: AxiosInstance) =>
  client(c).put(apiUrl('PUT /company/target'), { kind, com_id: entryId === null ? null : Number(entryId) });

export interface TriedTopic {
  topic_id: unknown;
  topic_name: string;
  company_id: string;
  company_name: string;
  module: Kind | null;
  mastery: number;
  attempts: number;
  /** Time of the latest attempt in ms; null when unknown. */
  last_attempted_at: number | null;
}

/** Every topic the learner has a score on. */
export async function fetchTriedTopics(c?: AxiosInstance): Promise<TriedTopic[]> {
  const res = await client(c).get(apiUrl('GET /company/dashboard/weak_topics'), { params: { threshold: 101 } });
  return rowsOf(res.data)
    .map((r) => ({
      topic_id: r.topic_id,
      topic_name: text(r.topic_name),
      company_id: text(r.company_id),
      company_name: text(r.company_name),
      module: r.module === 'EXAM' ? 'SUBJECT' : (['COMPANY', 'ROLE', 'SUBJECT'].includes(text(r.module)) ? (text(r.module) as Kind) : null),
      mastery: num(r.mastery) ?? 0,
      attempts: num(r.attempts) ?? 0,
      last_attempted_at: Number.isFinite(Date.parse(text(r.last_attempted_at))) ? Date.parse(text(r.last_attempted_at)) : null,
    }))
    .filter((t) => t.topic_name);
}

/** Up to three of the tab's tried topics below 45, weakest first. */
export function weakestTopics(topics: TriedTopic[], kind: Kind): TriedTopic[] {
  return topics
    .filter((t) => t.module === kind && Math.round(t.mastery) < 45)
    .sort((a, b) => a.mastery - b.mastery)
    .slice(0, 3);
}

export async function fetchRecommended(topic: string, kind: Kind, c?: AxiosInstance): Promise<Entry[]> {
  const res = await client(c).get(apiUrl('GET /company/dashboard/details/recommended_companies'), {
    params: { topic_name: topic, company_type: kind },
  });
  return rowsOf(res.data).filter((r) => r.com_id !== undefined && r.com_id !== null) as Entry[];
}

export interface ForYou {
  topic: TriedTopic;
  entries: Entry[];
}

/** The first weak topic whose recommendations hold other entries; null when none does. */
export async function fetchForYou(topics: TriedTopic[], kind: Kind, c?: AxiosInstance): Promise<ForYou | null> {
  for (const topic of weakestTopics(topics, kind)) {
    const others = (await fetchRecommended(topic.topic_name, kind, c)).filter((e) => String(e.com_id) !== topic.company_id);
    if (others.length) return { topic, entries: others.slice(0, 6) };
  }
  return null;
}

export interface Story {
  id: string;
  title: string;
  source: string;
  date: number | null;
  link: string;
  summary: string;
}

/** The newsletter's stories, newest first. */
export async function fetchNews(c?: AxiosInstance): Promise<Story[]> {
  const res = await client(c).get(apiUrl('GET /newsletter'));
  return rowsOf(res.data)
    .map((r, i) => {
      const t = Date.parse(text(r.nl_date ?? r.nl_published_at ?? r.nl_created_at ?? r.created_at));
      return {
        id: text(r.nl_id ?? i),
        title: text(r.nl_title ?? r.title),
        source: text(r.nl_source ?? r.source),
        date: Number.isFinite(t) ? t : null,
        link: text(r.nl_link ?? r.nl_url ?? r.link),
        summary: text(r.nl_desc ?? r.nl_summary),
      };
    })
    .filter((s) => s.title)
    .sort((a, b) => (b.date ?? -Infinity) - (a.date ?? -Infinity));
}

export interface Attempt extends Row {
  attempt_id?: unknown;
  placement_id?: unknown;
  attachment_id?: unknown;
  topic_id?: unknown;
  topic_name?: unknown;
  test_name?: unknown;
  company_name?: unknown;
  company_id?: unknown;
  module?: unknown;
  round_type?: unknown;
  percentage?: unknown;
  started_at?: unknown;
  ended_at?: unknown;
  given_time?: unknown;
  end_reason?: unknown;
}

const historyPage = 100;
const historyPages = 10;

/** The learner's attempts, finished and running, in pages of 100 until a short page or the total. */
export async function fetchHistory(c?: AxiosInstance): Promise<Attempt[]> {
  const out: Attempt[] = [];
  for (let page = 1; page <= historyPages; page++) {
    const res = await client(c).get(apiUrl('GET /company/dashboard/details/history'), { params: { page, limit: historyPage } });
    const rows = rowsOf(res.data) as Attempt[];
    out.push(...rows);
    const total = num(res.data?.total);
    if (rows.length < historyPage || (total !== null && out.length >= total)) break;
  }
  return out;
}

// ---- one entry ----

export async function fetchEntry(id: string, c?: AxiosInstance): Promise<Entry | null> {
  try {
    const res = await client(c).get(apiUrl('GET /company'), { params: { com_id: id } });
    const entry = recordOf(res.data);
    return entry && entry.com_id !== undefined && entry.com_id !== null ? (entry as Entry) : null;
  } catch (e) {
    if ((e as { response?: { status?: number } })?.response?.status === 404) return null;
    throw e;
  }
}

export interface PlanTest {
  record: Row;
  id: string;
  placementId: string;
}

export interface PlanTopic {
  id: string;
  name: string;
  roundId: string;
  subCategoryId: string | null;
  type: RoundType;
  tests: PlanTest[];
}

export interface EntryPlan {
  rounds: Round[];
  topics: PlanTopic[];
  latest: Map<string, TestResult>;
}

async function topicsOf(round: Round, sub: string | null, c?: AxiosInstance): Promise<PlanTopic[]> {
  const params: Record<string, unknown> = { crt_company_round_id: round.id, crt_round_type: round.type };
  if (sub !== null) params.crt_round_sub_cat_id = sub;
  const res = await client(c).get(apiUrl('GET /company/rounds/topics'), { params });
  const rows = linkedOrder(rowsOf(res.data).filter((r) => r.crt_id !== undefined && r.crt_id !== null), (r) => r.crt_prev_topic_id, (r) => r.crt_next_topic_id, (r) => String(r.crt_id));
  return Promise.all(
    rows.map(async (r) => {
      const id = String(r.crt_id);
      const a = await client(c).get(apiUrl('GET /company/rounds/topics/attachments'), { params: { cta_company_topic_id: id } });
      const tests = linkedOrder(rowsOf(a.data).filter((t) => t.cta_id !== undefined && t.cta_id !== null), (t) => t.cta_prev_round_id, (t) => t.cta_next_round_id, (t) => String(t.cta_id));
      return {
        id,
        name: text(r.crt_topic_name ?? r.crt_name ?? r.topic_name),
        roundId: round.id,
        subCategoryId: sub,
        type: round.type,
        tests: tests.map((t) => ({ record: t, id: String(t.cta_id), placementId: text(t.cta_attachment_id) })),
      };
    }),
  );
}

/** Rounds with their topics and tests, and the latest result of each test. */
export async function fetchEntryPlan(entryId: string, c?: AxiosInstance): Promise<EntryPlan> {
  const res = await client(c).get(apiUrl('GET /company/rounds'), { params: { cr_company_id: entryId } });
  const rounds = groupRounds(rowsOf(res.data));
  const perRound = await Promise.all(
    rounds.map(async (r) =>
      r.subCategories.length ? (await Promise.all(r.subCategories.map((s) => topicsOf(r, String(s.crsc_id), c)))).flat() : topicsOf(r, null, c),
    ),
  );
  const topics = perRound.flat();
  const results: Row[] = [];
  for (const type of ['MCQ', 'CODING', 'INTERVIEW'] as RoundType[]) {
    const ids = topics.filter((t) => t.type === type).flatMap((t) => t.tests.map((x) => Number(x.id)));
    if (!ids.length) continue;
    const r = await client(c).post(apiUrl('POST /company/rounds/topics/result'), { attachments_ids: ids, round_type: type, company_id: Number(entryId) });
    results.push(...rowsOf(r.data));
  }
  return { rounds, topics, latest: latestPerTest(results) };
}

export async function fetchSyllabus(entryId: string, c?: AxiosInstance): Promise<Row[]> {
  const res = await client(c).get(apiUrl('GET /company/syllabus'), { params: { crs_company_id: entryId } });
  return rowsOf(res.data);
}

export async function fetchExperiences(entryId: string, c?: AxiosInstance): Promise<Row[]> {
  const res = await client(c).get(apiUrl('GET /company/interview_experience'), { params: { cie_company_id: entryId } });
  return rowsOf(res.data);
}

export async function fetchResumeTemplates(entryId: string, c?: AxiosInstance): Promise<Row[]> {
  const res = await client(c).get(apiUrl('GET /company/resume_templates'), { params: { com_id: entryId } });
  return rowsOf(res.data);
}

// ---- hooks ----

export function useEntryList(kind: Kind, f: CatalogueFilters, hasTests: boolean, savedIds: string[] | null, enabled = true) {
  const userId = currentUserId();
  return useInfiniteQuery({
    queryKey: placementKeys.entries(userId, kind, f, hasTests, savedIds ? savedIds.join(',') : ''),
    queryFn: ({ pageParam = 1 }) => fetchEntries(entryParams(kind, pageParam as number, f, hasTests, savedIds)),
    getNextPageParam: (last: EntryPage) => (last.more ? last.page + 1 : undefined),
    enabled,
    staleTime: minutes(2),
  });
}

export const useCompanyTypes = (kind: Kind) => useQuery({ queryKey: placementKeys.types(kind), queryFn: () => fetchTypes(kind), staleTime: minutes(10) });

export function useCardMeta(ids: string[]) {
  return useQuery({ queryKey: placementKeys.cardMeta(ids), queryFn: () => fetchCardMeta(ids), enabled: ids.length > 0, staleTime: minutes(5), keepPreviousData: true });
}

export function useEntryStats(ids: string[]) {
  const userId = currentUserId();
  return useQuery({ queryKey: placementKeys.stats(userId, ids), queryFn: () => fetchStats(userId, ids), enabled: ids.length > 0, staleTime: minutes(1), keepPreviousData: true });
}

export function useBookmarks() {
  const userId = currentUserId();
  return useQuery({ queryKey: placementKeys.bookmarks(userId), queryFn: () => fetchBookmarks(userId), staleTime: minutes(5) });
}

export function useTargets() {
  const userId = currentUserId();
  return useQuery({ queryKey: placementKeys.targets(userId), queryFn: () => fetchTargets(), staleTime: minutes(5) });
}

export function useTriedTopics() {
  const userId = currentUserId();
  return useQuery({ queryKey: placementKeys.weakTopics(userId), queryFn: () => fetchTriedTopics(), staleTime: minutes(2) });
}

export function useForYou(kind: Kind) {
  const userId = currentUserId();
  const topics = useTriedTopics();
  const weakest = weakestTopics(topics.data ?? [], kind);
  return useQuery({
    queryKey: [...placementKeys.recommended(userId, weakest.map((t) => t.topic_name).join('|'), kind)],
    queryFn: () => fetchForYou(topics.data ?? [], kind),
    enabled: weakest.length > 0,
    staleTime: minutes(5),
  });
}

export const useNews = () => useQuery({ queryKey: placementKeys.news(), queryFn: () => fetchNews(), staleTime: minutes(10) });

export function useHistory() {
  const userId = currentUserId();
  return useQuery({ queryKey: placementKeys.history(userId), queryFn: () => fetchHistory(), staleTime: 0 });
}

export const useEntry = (id: string) => useQuery({ queryKey: placementKeys.entry(id), queryFn: () => fetchEntry(id), enabled: Boolean(id), staleTime: minutes(5) });

/** Catalogue names for entry ids whose links were kept without one (older records keep only `com_id`). */
export function useEntryNames(ids: readonly string[]): ReadonlyMap<string, string> {
  const distinct = [...new Set(ids.filter(Boolean))];
  const results = useQueries({
    queries: distinct.map((id) => ({ queryKey: placementKeys.entry(id), queryFn: () => fetchEntry(id), staleTime: minutes(5), retry: false })),
  });
  const names = new Map<string, string>();
  distinct.forEach((id, i) => {
    const name = text(results[i]?.data?.com_name).trim();
    if (name) names.set(id, name);
  });
  return names;
}

export function useEntryPlan(id: string, enabled: boolean) {
  const userId = currentUserId();
  return useQuery({ queryKey: placementKeys.plan(userId, id), queryFn: () => fetchEntryPlan(id), enabled: Boolean(id) && enabled, staleTime: minutes(1) });
}

export const useSyllabus = (id: string, enabled: boolean) =>
  useQuery({ queryKey: placementKeys.syllabus(id), queryFn: () => fetchSyllabus(id), enabled: Boolean(id) && enabled, staleTime: minutes(10) });
export const useExperiences = (id: string, enabled: boolean) =>
  useQuery({ queryKey: placementKeys.experiences(id), queryFn: () => fetchExperiences(id), enabled: Boolean(id) && enabled, staleTime: minutes(10) });
export const useResumeTemplates = (id: string, enabled: boolean) =>
  useQuery({ queryKey: placementKeys.templates(id), queryFn: () => fetchResumeTemplates(id), enabled: Boolean(id) && enabled, staleTime: minutes(10) });

