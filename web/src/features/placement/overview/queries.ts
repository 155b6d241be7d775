// The overview's own server calls and their queries; readiness, targets and tried topics come from
// the shared placement queries.
import type { AxiosInstance } from 'axios';
import { useQuery } from '@tanstack/react-query';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { currentUserId } from '@/lib/auth/currentUser';
import { fetchActiveAttempt } from '../attempts/attempts';
import type { Entry, Kind } from '../catalogue';
import { fetchRankings } from '../useReadiness';
import { isObject, num, rowsOf, type Row } from '../records';
import type { BoardView } from './leaderboard';

const client = (c?: AxiosInstance) => c ?? authorisedHttpClient;
const minutes = (n: number) => n * 60_000;

export const overviewKeys = {
  interviews: (u: number, limit: number) => ['placement', 'recent-interviews', u || null, limit] as const,
  inProgress: (u: number) => ['placement', 'my-test', u || null] as const,
  completed: (u: number) => ['placement', 'completed', u || null] as const,
  newCount: (u: number) => ['placement', 'new-count', u || null] as const,
  board: (u: number, view: BoardView) => ['placement', 'rankings', u || null, view] as const,
  choices: (kind: Kind) => ['placement', 'target-choices', kind] as const,
  active: (u: number, placementId: string) => ['placement', 'active-attempt', u || null, placementId] as const,
};

export async function fetchRecentInterviews(limit: number, c?: AxiosInstance): Promise<Row[]> {
  const res = await client(c).get(apiUrl('GET /aiinterview/dash/recent_interviews'), { params: { limit, lean: true } });
  return rowsOf(res.data);
}

export async function fetchInProgress(userId: number, c?: AxiosInstance): Promise<Row[]> {
  const res = await client(c).get(apiUrl('GET /company/my_test'), { params: { user_id: userId } });
  return rowsOf(res.data);
}

export async function fetchCompleted(c?: AxiosInstance): Promise<Row[]> {
  const res = await client(c).get(apiUrl('GET /company/dashboard/completed'));
  return rowsOf(res.data);
}

export async function fetchNewCount(c?: AxiosInstance): Promise<number> {
  const res = await client(c).get(apiUrl('GET /company/dashboard/count'));
  const body = res.data;
  const inner = isObject(body) ? (isObject(body.data) ? body.data : body) : {};
  return num(inner.count ?? inner.total ?? inner.new ?? (isObject(body) ? body.data : body)) ?? 0;
}

export const markAllSeen = (c?: AxiosInstance) => client(c).post(apiUrl('POST /company/dashboard/mark/all'), {});

export async function fetchBoard(view: BoardView, c?: AxiosInstance): Promise<unknown> {
  if (view === 'top') return fetchRankings(client(c));
  const res = await client(c).get(apiUrl('GET /company/dashboard/rankings'), { params: { sort: view } });
  return res.data;
}

export async function fetchTargetChoices(kind: Kind, c?: AxiosInstance): Promise<Entry[]> {
  const res = await client(c).get(apiUrl('GET /company'), { params: { com_module_type: kind, page: 1, limit: 200, sort_key: 'com_name' } });
  return rowsOf(res.data).filter((r) => r.com_id !== undefined && r.com_id !== null) as Entry[];
}

export function useRecentInterviews(limit = 10) {
  const u = currentUserId();
  return useQuery({ queryKey: overviewKeys.interviews(u, limit), queryFn: () => fetchRecentInterviews(limit), staleTime: minutes(1) });
}

export function useContinueLearning() {
  const u = currentUserId();
  const inProgress = useQuery({ queryKey: overviewKeys.inProgress(u), queryFn: () => fetchInProgress(u), staleTime: 0, cacheTime: 0 });
  const completed = useQuery({ queryKey: overviewKeys.completed(u), queryFn: () => fetchCompleted(), staleTime: 0, cacheTime: 0 });
  return { inProgress, completed };
}

export function useNewCount() {
  const u = currentUserId();
  return useQuery({ queryKey: overviewKeys.newCount(u), queryFn: () => fetchNewCount(), staleTime: minutes(1) });
}

/** The other board views; "Top scores" shares the readiness rankings. */
export function useBoardView(view: BoardView) {
  const u = currentUserId();
  return useQuery({ queryKey: overviewKeys.board(u, view), queryFn: () => fetchBoard(view), enabled: view !== 'top', staleTime: minutes(2), keepPreviousData: true });
}

export function useTargetChoices(kind: Kind, enabled: boolean) {
  return useQuery({ queryKey: overviewKeys.choices(kind), queryFn: () => fetchTargetChoices(kind), enabled, staleTime: minutes(10) });
}

export function useActiveAttempt(placementId: string | null) {
  const u = currentUserId();
  return useQuery({
    queryKey: overviewKeys.active(u, placementId ?? ''),
    queryFn: () => fetchActiveAttempt(placementId as string),
    enabled: Boolean(placementId),
    staleTime: 30_000,
    retry: false,
  });
}
