// Server calls of the placement report. Each section runs its own query, so one failing call
// never blanks the others; the workbook gathers the same keys.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { dashboardModule, type Kind } from '@/features/placement/catalogue';
import {
  readCampusTopics, readEntryAverages, readHistoryPage, readMyScores, readTypeAverages, skillAreas,
  type CampusTopic, type EntryAverage, type HistoryRow, type MyScore, type SkillArea, type TypeAverage,
} from './tests/tests';

/** How long report replies count as fresh. */
export const reportFresh = 5 * 60_000;

const client = (c?: AxiosInstance) => c ?? authorisedHttpClient;

export type HistorySort = 'newest' | 'score_desc' | 'score_asc';

export interface HistoryParams {
  page: number;
  limit: number;
  module?: Kind | null;
  search?: string;
  days?: number | null;
  sort?: HistorySort;
}

export const reportKeys = {
  all: ['placement', 'report'] as const,
  myScores: (u: number) => ['placement', 'report', 'my-scores', u || null] as const,
  history: (u: number, p: HistoryParams) => ['placement', 'report', 'history', u || null, p] as const,
  campusTopics: (u: number) => ['placement', 'report', 'campus-topics', u || null] as const,
  entryAverages: (u: number) => ['placement', 'report', 'entry-averages', u || null] as const,
  typeAverages: (u: number) => ['placement', 'report', 'type-averages', u || null] as const,
  tagAverages: (u: number) => ['placement', 'report', 'tag-averages', u || null] as const,
  targetStats: (u: number, ids: string[]) => ['placement', 'report', 'target-stats', u || null, ids.join(',')] as const,
};

export async function fetchMyScores(c?: AxiosInstance): Promise<MyScore[]> {
  const res = await client(c).get(apiUrl('GET /company/dashboard/details/my_scores'));
  return readMyScores(res.data);
}

/** One page of finished and unfinished attempts; the server filters, sorts and counts. */
export async function fetchHistoryPage(params: HistoryParams, c?: AxiosInstance): Promise<{ rows: HistoryRow[]; total: number | null }> {
  const query: Record<string, unknown> = { page: params.page, limit: params.limit };
  if (params.module) query.module = dashboardModule(params.module);
  if (params.search?.trim()) query.search = params.search.trim();
  if (params.days) query.days = params.days;
  if (params.sort && params.sort !== 'newest') query.sort = params.sort;
  const res = await client(c).get(apiUrl('GET /company/dashboard/details/history'), { params: query });
  return readHistoryPage(res.data);
}

export async function fetchCampusTopics(c?: AxiosInstance): Promise<CampusTopic[]> {
  const res = await client(c).get(apiUrl('GET /company/dashboard/details/campus_topic_avg'));
  return readCampusTopics(res.data);
}

export async function fetchEntryAverages(c?: AxiosInstance): Promise<EntryAverage[]> {
  const res = await client(c).get(apiUrl('GET /company/dashboard/details/companyWiseAvg'), { params: { company_type: 'ALL' } });
  return readEntryAverages(res.data);
}

export async function fetchTypeAverages(c?: AxiosInstance): Promise<TypeAverage[]> {
  const res = await client(c).get(apiUrl('GET /company/dashboard/details/comTypeWiseAvg'), { params: { company_type: 'ALL' } });
  return readTypeAverages(res.data);
}

export async function fetchTagAverages(c?: AxiosInstance): Promise<SkillArea[]> {
  const res = await client(c).get(apiUrl('GET /company/dashboard/details/topicTagsWiseAvg'));
  return skillAreas(res.data);
}
