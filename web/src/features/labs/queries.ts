// Server lists of labs: pages of downloadable, course and featured labs, one lab's address, and
// the library's filters.
import type { AxiosInstance } from 'axios';
import { useInfiniteQuery, useQuery } from '@tanstack/react-query';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { builtInLabIds, type LabRecord } from './catalogue';

export const labsPerPage = 8;

export interface LabPage {
  labs: LabRecord[];
  nextCursor: string | number | null;
}

/** A list answer; any status other than "success" counts as an empty list. */
export function labPageOf(body: unknown): LabPage {
  const b = body as { status?: unknown; data?: unknown; next_cursor?: unknown } | null;
  if (b?.status !== 'success' || !Array.isArray(b.data)) return { labs: [], nextCursor: null };
  const next = b.next_cursor;
  return {
    labs: (b.data as LabRecord[]).filter((l) => l && typeof l === 'object' && l.id !== undefined && l.id !== null),
    nextCursor: typeof next === 'string' || typeof next === 'number' ? (next === '' ? null : next) : null,
  };
}

export interface DownloadableFilters {
  search: string;
  schoolId: string | null;
  courseId: string | null;
}

export async function fetchDownloadable(f: DownloadableFilters, cursor: unknown, client: AxiosInstance = authorisedHttpClient): Promise<LabPage> {
  const params: Record<string, unknown> = { limit: labsPerPage };
  if (cursor !== undefined && cursor !== null) params.cursor = cursor;
  if (f.search) params.search = f.search;
  if (f.schoolId) params.school_id = f.schoolId;
  if (f.courseId) params.category_id = f.courseId;
  const res = await client.get(apiUrl('GET /labs/downloadable'), { params });
  const page = labPageOf(res.data);
  // labs that ship with the interface are listed in their own section
  return { ...page, labs: page.labs.filter((l) => !builtInLabIds.has(Number(l.id))) };
}

export function useDownloadableLabs(f: DownloadableFilters) {
  return useInfiniteQuery<LabPage>({
    queryKey: ['labs', 'downloadable', f.search, f.schoolId, f.courseId],
    queryFn: ({ pageParam }) => fetchDownloadable(f, pageParam),
    getNextPageParam: (last) => last.nextCursor ?? undefined,
    staleTime: 60_000,
  });
}

/** A list page of GET /labs/student or /labs/featured; a failed request lists nothing. */
async function fetchLabList(path: 'GET /labs/student' | 'GET /labs/featured', extra: Record<string, unknown>, cursor: unknown, client: AxiosInstance): Promise<LabPage> {
  const params: Record<string, unknown> = { ...extra, limit: labsPerPage };
  if (cursor !== undefined && cursor !== null) params.cursor = cursor;
  try {
    return labPageOf((await client.get(apiUrl(path), { params })).data);
  } catch (e) {
    console.warn('[Labs] list not loaded:', e);
    return { labs: [], nextCursor: null };
  }
}

export const fetchCategoryLabs = (categoryId: unknown, cursor: unknown, client: AxiosInstance = authorisedHttpClient) =>
  fetchLabList('GET /labs/student', { category_id: categoryId }, cursor, client);

export const fetchFeaturedLabs = (cursor: unknown, client: AxiosInstance = authorisedHttpClient) => fetchLabList('GET /labs/featured', {}, cursor, client);

/** The labs of a course category, in pages. */
export function useCategoryLabs(categoryId: unknown, enabled: boolean) {
  return useInfiniteQuery<LabPage>({
    queryKey: ['labs', 'student', categoryId ?? null],
    queryFn: ({ pageParam }) => fetchCategoryLabs(categoryId, pageParam),
    getNextPageParam: (last) => last.nextCursor ?? undefined,
    enabled,
    staleTime: 60_000,
  });
}

export function useFeaturedLabs(enabled: boolean) {
  return useInfiniteQuery<LabPage>({
    queryKey: ['labs', 'featured'],
    queryFn: ({ pageParam }) => fetchFeaturedLabs(pageParam),
    getNextPageParam: (last) => last.nextCursor ?? undefined,
    enabled,
    staleTime: 60_000,
  });
}

export interface ServerLab {
  url: unknown;
  isSaved: unknown;
  isLogged: unknown;
  name?: unknown;
}

/** GET /labs/{id}: the lab's address and whether it needs a user. */
export async function fetchLab(id: string | number, client: AxiosInstance = authorisedHttpClient): Promise<ServerLab | null> {
  const res = await client.get(apiUrl('GET /labs/{}', id));
  const lab = (res.data as { lab?: unknown } | null)?.lab;
  return lab && typeof lab === 'object' ? (lab as ServerLab) : null;
}

export interface Choice {
  value: string;
  label: string;
}

const listIn = (body: unknown, ...keys: string[]): Record<string, unknown>[] => {
  for (const k of keys) {
    const v = (body as Record<string, unknown> | null)?.[k];
    if (Array.isArray(v)) return v.filter((x) => x && typeof x === 'object') as Record<string, unknown>[];
  }
  return Array.isArray(body) ? (body as Record<string, unknown>[]) : [];
};

const choices = (rows: Record<string, unknown>[], id: string[], name: string[]): Choice[] =>
  rows
    .map((r) => ({ value: String(id.map((k) => r[k]).find((v) => v !== undefined && v !== null) ?? ''), label: String(name.map((k) => r[k]).find((v) => typeof v === 'string') ?? '') }))
    .filter((c) => c.value !== '' && c.label !== '');

export function useInstitutes(enabled: boolean) {
  return useQuery<Choice[]>({
    queryKey: ['labs', 'institutes'],
    queryFn: async () => choices(listIn((await authorisedHttpClient.get(apiUrl('GET /school'), { params: { limit: -1 } })).data, 'data'), ['school_id', 'id'], ['school_name', 'name']),
    enabled,
    staleTime: 10 * 60_000,
  });
}

/** The courses of the filter: the learner's own, or the chosen (else the user's) institute's. */
export function useCourses(enabled: boolean, staff: boolean, schoolId: string | null) {
  return useQuery<Choice[]>({
    queryKey: ['labs', 'courses', staff, schoolId],
    queryFn: async () => {
      const res = staff
        ? await authorisedHttpClient.get(apiUrl('GET /classesbyschoolid/'), { params: { school_id: schoolId } })
        : await authorisedHttpClient.get(apiUrl('GET /classes/students/'));
      return choices(listIn(res.data, 'classes', 'data'), ['id', 'class_id', 'category_id'], ['name', 'class_name', 'category_name']);
    },
    enabled,
    staleTime: 10 * 60_000,
  });
}
