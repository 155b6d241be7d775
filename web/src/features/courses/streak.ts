// The learner's login streak: counts and this month's login dates.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { currentUserId } from '@/lib/auth/currentUser';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { useSnapshotQuery } from '@/features/courses/snapshot';
import { useSignInAfter401 } from '@/features/courses/signInAfter401';
import { monthOf } from './dashboard';

const body = (d: any) => (d && typeof d === 'object' && d.data && typeof d.data === 'object' && !Array.isArray(d.data) ? d.data : d ?? {});

export async function fetchStreakCounts(client: AxiosInstance = authorisedHttpClient) {
  const b = body((await client.get(apiUrl('GET /student-profile/counts'))).data);
  return { current: Number(b.curr_streak) || 0, best: Number(b.max_streak) || 0 };
}

/** A read, though sent as POST: offline it is not sent at all, so it never joins the offline queue. */
export async function fetchLoginDates(month: string, client: AxiosInstance = authorisedHttpClient, monitor: ConnectivityMonitor = connectivity): Promise<unknown[]> {
  if (!monitor.isOnline()) throw new Error('offline');
  const b = body((await client.post(apiUrl('POST /student-profile/calender-logins'), { month })).data);
  return Array.isArray(b.login_dates) ? b.login_dates : [];
}

export function useStreak(today: Date) {
  const userId = currentUserId();
  const month = monthOf(today);
  const counts = useSnapshotQuery({ queryKey: ['streak', 'counts', userId || null], queryFn: () => fetchStreakCounts(), staleTime: 60_000 });
  const logins = useSnapshotQuery({ queryKey: ['streak', 'logins', userId || null, month], queryFn: () => fetchLoginDates(month), staleTime: 60_000 });
  useSignInAfter401(counts.error ?? logins.error);
  return { counts, logins };
}
