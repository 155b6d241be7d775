// Everything the report workbook holds, read through the query cache so sections already on screen
// are not asked for again while they are fresh.
import type { AxiosInstance } from 'axios';
import type { QueryClient, QueryKey } from '@tanstack/react-query';
import { storedUser, currentUserId } from '@/lib/auth/currentUser';
import type { EntryStats } from '@/features/placement/catalogue';
import { isGone, targetsOf } from '@/features/placement/overview/figures';
import { fetchStats, fetchTargets, fetchTriedTopics, placementKeys } from '@/features/placement/queries';
import { interviewPart, practicePart, readiness, resumePart } from '@/features/placement/readiness';
import { text } from '@/features/placement/records';
import { fetchInterviewCards, fetchMyResumes, fetchRankings, readinessKeys } from '@/features/placement/useReadiness';
import {
  fetchCampusTopics, fetchEntryAverages, fetchHistoryPage, fetchMyScores, fetchTagAverages, fetchTypeAverages, reportFresh, reportKeys,
} from './queries';
import { fetchInterviewSkills, fetchInterviewTimeline, fetchRecentScored, interviewReportKeys, readInterviewCards, yyyymm } from './interviews/interviews';
import type { ReportData, ReportInterviews } from './workbook';

const workbookKeys = {
  timeline: (u: number, month: string) => [...reportKeys.all, 'workbook', 'interview-timeline', u || null, month] as const,
  skills: (u: number, month: string) => [...reportKeys.all, 'workbook', 'interview-skills', u || null, month] as const,
};

export const pageLimit = 100;
export const rowLimit = 1000;
/** The months of the interview sheets: this one and the eleven before it. */
export const interviewMonths = 12;

export interface Paged<T> {
  rows: T[];
  /** The server's count when it gave one, else the rows read. */
  total: number;
}

/** Pages of 100 until a short page, the server's total or 1,000 rows. */
export async function readPages<T>(fetchPage: (page: number, limit: number) => Promise<{ rows: T[]; total: number | null }>): Promise<Paged<T>> {
  const rows: T[] = [];
  let total: number | null = null;
  for (let page = 1; rows.length < rowLimit; page++) {
    const got = await fetchPage(page, pageLimit);
    rows.push(...got.rows);
    total = got.total ?? total;
    if (got.rows.length < pageLimit || (total !== null && rows.length >= total)) break;
  }
  const kept = rows.slice(0, rowLimit);
  return { rows: kept, total: Math.max(total ?? 0, rows.length) };
}

const fresh = <T>(qc: QueryClient, queryKey: QueryKey, queryFn: () => Promise<T>) =>
  qc.fetchQuery({ queryKey, queryFn, staleTime: reportFresh });

/** The signed-in learner's name as the report's header shows it. */
export function studentName(): string {
  const user = storedUser();
  return text(user?.name ?? ([user?.first_name, user?.last_name].filter(Boolean).join(' ') || user?.user_name)).trim();
}

/** Every part of the report; the first failure rejects, so a half-filled workbook is never saved. */
export async function gatherReport(qc: QueryClient, now: Date, c?: AxiosInstance): Promise<ReportData> {
  const u = currentUserId();
  const historyPage = (page: number, limit: number) =>
    fresh(qc, reportKeys.history(u, { page, limit }), () => fetchHistoryPage({ page, limit }, c));
  const [rankings, cards, resumes, targets, topics, scores, campus, entries, types, skills, history, interviews] = await Promise.all([
    fresh(qc, readinessKeys.rankings(u), () => fetchRankings(c)),
    fresh(qc, readinessKeys.interviewCards(u), () => fetchInterviewCards(c)),
    fresh(qc, readinessKeys.resumes(u), () => fetchMyResumes(c)),
    fresh(qc, placementKeys.targets(u), () => fetchTargets(c)),
    fresh(qc, placementKeys.weakTopics(u), () => fetchTriedTopics(c)),
    fresh(qc, reportKeys.myScores(u), () => fetchMyScores(c)),
    fresh(qc, reportKeys.campusTopics(u), () => fetchCampusTopics(c)),
    fresh(qc, reportKeys.entryAverages(u), () => fetchEntryAverages(c)),
    fresh(qc, reportKeys.typeAverages(u), () => fetchTypeAverages(c)),
    fresh(qc, reportKeys.tagAverages(u), () => fetchTagAverages(c)),
    readPages(historyPage),
    gatherInterviews(qc, u, now, c),
  ]);
  const pinned = targetsOf(targets);
  const ids = pinned.map((t) => t.id);
  const stats = ids.length ? await fresh(qc, reportKeys.targetStats(u, ids), () => fetchStats(u, ids, c)) : new Map<string, EntryStats>();
  return {
    now,
    student: studentName(),
    userId: u,
    readiness: readiness({ resume: resumePart(resumes), practice: practicePart(rankings, u), interview: interviewPart(cards) }),
    rankings,
    cards,
    resumes,
    targets: pinned.map((t) => ({
      kind: t.kind,
      name: t.name,
      offered: !isGone(targets[t.kind]),
      stats: stats.get(t.id) ?? null,
      topics: topics.filter((x) => x.company_id === t.id),
    })),
    entries,
    skills,
    types,
    topics,
    campus,
    scores,
    history,
    interviews,
  };
}

/** Cards, and the interview timeline, skills and scored interviews of the months the workbook shows. */
async function gatherInterviews(qc: QueryClient, u: number, now: Date, c?: AxiosInstance): Promise<ReportInterviews> {
  const from = new Date(now.getFullYear(), now.getMonth() - (interviewMonths - 1), 1);
  const month = yyyymm(from);
  const [cards, timeline, skills, recent] = await Promise.all([
    fresh(qc, readinessKeys.interviewCards(u), () => fetchInterviewCards(c)),
    fresh(qc, workbookKeys.timeline(u, month), () => fetchInterviewTimeline(month, c)),
    fresh(qc, workbookKeys.skills(u, month), () => fetchInterviewSkills(month, c)),
    fresh(qc, interviewReportKeys.recent(u), () => fetchRecentScored(c)),
  ]);
  const inWindow = recent.filter((i) => !i.createdAt || Date.parse(i.createdAt) >= from.getTime());
  return { cards: readInterviewCards(cards), timeline, skills: skills.skills, recent: inWindow };
}
