// The course area's server queries: subject list, subject courses, the learner's dashboard
// record, the placement widget and course trees. Shared by every course page.
import type { AxiosInstance } from 'axios';
import { useQueries, useQuery, type UseQueryResult } from '@tanstack/react-query';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { currentUserId } from '@/lib/auth/currentUser';
import { loadCourseTree, type LoadedTree } from '@/lib/precache/trees';
import { useSnapshotQuery } from './snapshot';
import { useSignInAfter401 } from './signInAfter401';
import type { CategoryGroup, CourseRef, DashboardRecord, LastTouched, SubjectCourses } from './records';

const minutes = (n: number) => n * 60_000;

export const freshness = {
  subjects: { staleTime: minutes(10), cacheTime: minutes(15) },
  dashboard: { staleTime: minutes(10), cacheTime: minutes(15) },
  subjectCourses: { staleTime: minutes(10), cacheTime: minutes(15) },
  widget: { staleTime: minutes(5), cacheTime: minutes(10) },
} as const;

export const courseKeys = {
  subjects: (userId: number) => ['courses', 'subjects', userId || null] as const,
  subjectCourses: (userId: number, subjectId: unknown) => ['courses', 'subject', userId || null, subjectId ?? null] as const,
  dashboard: (userId: number) => ['courses', 'dashboard', userId || null] as const,
  widget: (userId: number) => ['placement', 'widget', userId || null] as const,
  tree: (courseId: unknown, revision: unknown) => ['courses', 'tree', courseId ?? null, revision ?? null] as const,
};

/** The subject is not one the learner is enrolled in (a 403 for its courses). */
export class NotEnrolledError extends Error {
  constructor(readonly subjectId: unknown) {
    super('You are not enrolled in this subject');
    this.name = 'NotEnrolledError';
  }
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const present = (v: unknown) => v !== undefined && v !== null && v !== '';

function lastTouchedOf(v: unknown): LastTouched | null {
  return isObject(v) && present(v.course_id) ? { course_id: v.course_id as number, node_id: (v.node_id ?? null) as number } : null;
}

export async function fetchSubjects(client: AxiosInstance = authorisedHttpClient): Promise<CategoryGroup[]> {
  const res = await client.get(apiUrl('GET /student/coursesv2/subjects'));
  const groups = res.data?.data;
  return (Array.isArray(groups) ? groups : [])
    .filter(isObject)
    .map((g) => ({ ...(g as unknown as CategoryGroup), sub_categories: Array.isArray(g.sub_categories) ? (g.sub_categories as CategoryGroup['sub_categories']) : [] }));
}

export async function fetchSubjectCourses(subjectId: unknown, client: AxiosInstance = authorisedHttpClient): Promise<SubjectCourses> {
  try {
    const res = await client.get(apiUrl('GET /student/coursesv2/subject/courses'), { params: { sub_category_id: subjectId } });
    const list = res.data?.data;
    return { courses: (Array.isArray(list) ? list : []).filter(isObject) as unknown as CourseRef[], lastTouched: lastTouchedOf(res.data?.last_touched) };
  } catch (e) {
    if ((e as { response?: { status?: number } })?.response?.status === 403) throw new NotEnrolledError(subjectId);
    throw e;
  }
}

/** The record, or null when the learner has none (204, or an answer without a course). */
export async function fetchDashboard(client: AxiosInstance = authorisedHttpClient): Promise<DashboardRecord | null> {
  const res = await client.get(apiUrl('GET /student/coursesv2/dashboard'));
  if (res.status === 204) return null;
  const body = res.data;
  const record = isObject(body) && isObject(body.data) ? body.data : body;
  if (!isObject(record) || !isObject(record.course) || !present(record.course.course_id)) return null;
  const progress = isObject(record.progress) ? record.progress : {};
  return {
    course: record.course as unknown as CourseRef,
    sub_category_id: record.sub_category_id as number,
    progress: { leaf_count: Number(progress.leaf_count ?? 0) || 0, completed_leaf_count: Number(progress.completed_leaf_count ?? 0) || 0 },
    last_touched: lastTouchedOf(record.last_touched),
  };
}

export interface PlacementWidget {
  last_taken: string | number | null;
  [k: string]: unknown;
}

export async function fetchPlacementWidget(client: AxiosInstance = authorisedHttpClient): Promise<PlacementWidget> {
  const res = await client.get(apiUrl('GET /company/dashboard/widget'));
  const body = res.data;
  const w = isObject(body) && isObject(body.data) ? body.data : isObject(body) ? body : {};
  return { ...w, last_taken: (w.last_taken ?? null) as PlacementWidget['last_taken'] };
}

export function useSubjects() {
  const userId = currentUserId();
  const q = useSnapshotQuery({ queryKey: courseKeys.subjects(userId), queryFn: () => fetchSubjects(), ...freshness.subjects });
  useSignInAfter401(q.error);
  return q;
}

export function useSubjectCourses(subjectId: unknown) {
  const userId = currentUserId();
  const q = useSnapshotQuery({
    queryKey: courseKeys.subjectCourses(userId, subjectId),
    queryFn: () => fetchSubjectCourses(subjectId),
    enabled: present(subjectId),
    ...freshness.subjectCourses,
  });
  useSignInAfter401(q.error);
  return q;
}

export function useDashboardRecord() {
  const userId = currentUserId();
  const q = useSnapshotQuery({ queryKey: courseKeys.dashboard(userId), queryFn: () => fetchDashboard(), ...freshness.dashboard });
  useSignInAfter401(q.error);
  return q;
}

export function usePlacementWidget() {
  const userId = currentUserId();
  const q = useSnapshotQuery({ queryKey: courseKeys.widget(userId), queryFn: () => fetchPlacementWidget(), ...freshness.widget });
  useSignInAfter401(q.error);
  return q;
}

type TreeSource = Pick<CourseRef, 'course_id' | 'tree_url' | 'revision' | 'title'>;

/** The query of a course's tree from the network or the tree store; it never goes stale during the visit. */
export function courseTreeQuery(course: TreeSource | null | undefined) {
  return {
    queryKey: courseKeys.tree(course?.course_id, course?.revision),
    queryFn: () => loadCourseTree(course?.course_id, course?.tree_url, course?.revision, course?.title),
    enabled: Boolean(course && present(course.course_id)),
    staleTime: Infinity,
    cacheTime: Infinity,
  };
}

export function useCourseTree(course: TreeSource | null | undefined) {
  return useQuery<LoadedTree | null>(courseTreeQuery(course));
}

/** The trees of several courses, loaded in parallel, in the order of `courses`. */
export function useCourseTrees(courses: readonly TreeSource[]) {
  return useQueries({ queries: courses.map((c) => courseTreeQuery(c)) }) as UseQueryResult<LoadedTree | null>[];
}
