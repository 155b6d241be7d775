// The staff dashboard's server calls. Every view and list goes through the dashboard snapshot, so
// a visit keeps copies for offline use; each call settles to a state instead of throwing, so one
// failing widget never takes the others down.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { apiBase } from '@/lib/config';
import { errorText } from '@/lib/api/errorText';
import { listPage } from '@/features/staff/kit/serverList';
import {
  campusKey, dashboardSnapshot, insightKey, insightPath, insightWindow, NoDashboardSnapshotError, snapshotKey,
} from '@/lib/precache/dashboardSnapshot';

export const unreachableText = 'Engagement needs the analytics service — currently unreachable';
export const notConfiguredText = 'The analytics service is not set up on the server yet, so this stays empty.';
export const offlineViewText = "You're offline — no saved copy of this view.";
export const offlineListText = "You're offline — no saved copy of this list.";

export type Loaded<T> =
  | { state: 'ok'; data: T }
  | { state: 'not-configured' }
  | { state: 'unreachable' }
  | { state: 'offline' }
  | { state: 'error'; text: string };

type Params = Record<string, unknown>;
const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

class NotConfigured extends Error {}

/** The proxy's "not configured" answer: `{ configured: false }` (any status). */
export const saysNotConfigured = (body: unknown) => isObject(body) && body.configured === false;

async function settle<T>(run: () => Promise<T>, proxy: boolean): Promise<Loaded<T>> {
  try {
    return { state: 'ok', data: await run() };
  } catch (e) {
    if (e instanceof NoDashboardSnapshotError) return { state: 'offline' };
    if (e instanceof NotConfigured) return { state: 'not-configured' };
    const response = (e as { response?: { status?: number; data?: unknown } }).response;
    if (proxy && response && saysNotConfigured(response.data)) return { state: 'not-configured' };
    if (proxy && (!response || [502, 503, 504].includes(Number(response.status)))) return { state: 'unreachable' };
    return { state: 'error', text: errorText(e) };
  }
}

/** One analytics view over the last `days` days (0 = today). */
export function loadInsight<T = unknown>(name: string, days: number, params: Params = {}): Promise<Loaded<T>> {
  const all: Params = { ...insightWindow(days), ...params };
  return settle(
    () =>
      dashboardSnapshot.fetchOrSnapshot<T>(insightKey(name, all), async () => {
        const res = await authorisedHttpClient.get(`${apiBase}${insightPath(name, all)}`);
        if (saysNotConfigured(res.data)) throw new NotConfigured();
        return (isObject(res.data) ? res.data.data : res.data) as T;
      }),
    true,
  );
}

export interface CampusFigures {
  total_users?: number;
  active_today?: number;
  weekly_logins?: { label?: string; week?: string; count?: number }[] | number;
  quiz_attempts?: { month?: string; label?: string; count?: number }[];
}

export const loadCampus = (school: string) =>
  settle(
    () =>
      dashboardSnapshot.fetchOrSnapshot<unknown>(campusKey('campus/analytics', { school_id: Number(school) }), async () =>
        (await authorisedHttpClient.get(apiUrl('GET /admin/dashboard/analytics'), { params: { id: school } })).data),
    false,
  ).then((r): Loaded<CampusFigures> => (r.state === 'ok' ? { state: 'ok', data: (isObject(r.data) && isObject(r.data.data) ? r.data.data : r.data) as CampusFigures } : r));

export interface Institute {
  id: string;
  name: string;
}

export const loadInstitutes = () =>
  settle(
    () =>
      dashboardSnapshot.fetchOrSnapshot<unknown>(campusKey('campus/schoollist'), async () =>
        (await authorisedHttpClient.get(apiUrl('GET /school'), { params: { limit: -1 } })).data),
    false,
  ).then((r): Loaded<Institute[]> =>
    r.state === 'ok'
      ? {
          state: 'ok',
          data: listPage<Record<string, unknown>>(r.data, ['total_schools']).rows
            .filter(isObject)
            .map((s) => ({ id: String(s.id ?? s.school_id ?? ''), name: String(s.name ?? s.school_name ?? '') }))
            .filter((s) => s.id),
        }
      : r);

export interface College {
  id: string;
  name: string;
  active: boolean;
  students_active?: number;
  students_total?: number;
  teachers_active?: number;
  teachers_total?: number;
}

export interface CollegeQuery {
  active: boolean;
  page: number;
  limit: number;
  period: string;
  start_date?: string;
  end_date?: string;
}

export const loadColleges = (q: CollegeQuery) =>
  settle(
    () =>
      dashboardSnapshot.fetchOrSnapshot(snapshotKey('campus/university_performance', { ...q }), async () => {
        const res = await authorisedHttpClient.post(apiUrl('POST /admin/dashboard/university_performance'), { ...q, is_clg: true });
        const page = listPage<Record<string, unknown>>(res.data);
        return {
          total: page.total,
          rows: page.rows.filter(isObject).map((c) => ({ ...c, id: String(c.id ?? c.school_id), name: String(c.name ?? c.school_name ?? ''), active: c.active === true || Number(c.active) === 1 }) as College),
        };
      }),
    false,
  );

export const setCollegeActive = (id: string, active: boolean) => authorisedHttpClient.patch(apiUrl('PATCH /school/status/{}', id), { active });

export interface PerformanceUser {
  id: string;
  first_name?: string;
  last_name?: string;
  email?: string;
  course?: string;
  login_count?: number;
  quiz_performance?: number;
  quizzes_attempted?: number;
}

export interface UserListQuery {
  school_id: string;
  role: 'student' | 'teacher';
  page: number;
  limit: number;
  search?: string;
  course?: string;
  sort?: string;
  period?: string;
  start_date?: string;
  end_date?: string;
}

export const userName = (u: PerformanceUser) => [u.first_name, u.last_name].filter(Boolean).join(' ') || u.email || '—';

export const loadUsers = (q: UserListQuery) =>
  settle(
    () =>
      dashboardSnapshot.fetchOrSnapshot(snapshotKey('campus/user_list', { ...q }), async () => {
        const res = await authorisedHttpClient.post(apiUrl('POST /admin/dashboard/user/list'), q);
        const page = listPage<Record<string, unknown>>(res.data);
        return { total: page.total, rows: page.rows.filter(isObject).map((u) => ({ ...u, id: String(u.id ?? u.user_id) }) as PerformanceUser) };
      }),
    false,
  );

export async function loadCourses(): Promise<{ value: string; label: string }[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /classes'));
  const body = res.data;
  const rows = isObject(body) && Array.isArray(body.classes) ? body.classes : isObject(body) && Array.isArray(body.data) ? body.data : [];
  return rows.filter(isObject).map((c) => ({ value: String(c.id ?? c.class_id), label: String(c.name ?? c.class_name ?? '') }));
}

/** Titles of the given quizzes by id; a failure gives none (the report then names them by id). */
export async function loadQuizTitles(ids: string[]): Promise<Record<string, unknown>> {
  if (!ids.length) return {};
  try {
    const res = await authorisedHttpClient.get(apiUrl('GET /admin/dashboard/quiz_titles'), { params: { ids: ids.join(',') } });
    const body = isObject(res.data) && (isObject(res.data.data) || Array.isArray(res.data.data)) ? res.data.data : res.data;
    if (Array.isArray(body)) return Object.fromEntries(body.filter(isObject).map((q) => [String(q.id ?? q.quiz_id), q.title ?? q.name]));
    return isObject(body) ? body : {};
  } catch {
    return {};
  }
}

export async function loadUser(id: string): Promise<Record<string, unknown> | null> {
  const res = await authorisedHttpClient.get(apiUrl('GET /user/{}', id));
  const body = res.data;
  const record = isObject(body) && isObject(body.data) ? body.data : body;
  return isObject(record) ? record : null;
}

/** The table error of a list that did not load, or undefined while loading or once loaded. */
export function listError(r: Loaded<unknown> | undefined): string | undefined {
  if (!r || r.state === 'ok') return undefined;
  if (r.state === 'offline') return offlineListText;
  return r.state === 'error' ? r.text : 'Unable to connect to the server. Please check your internet connection.';
}
