// The learner's login streak: counts and this month's login dates.
import type { AxiosInstance } from 'axios';
import { useQuery } from '@tanstack/react-query';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { currentUserId } from '@/lib/auth/currentUser';
import { useSignInAfter401 } from '@/lib/courses/signInAfter401';
import { monthOf } from './dashboard';

const body = (d: any) => (d && typeof d === 'object' && d.data && typeof d.data === 'object' && !Array.isArray(d.data) ? d.data : d ?? {});

export async function fetchStreakCounts(client: AxiosInstance = authorisedHttpClient) {
  const b = body((await client.get(apiUrl('GET /student-profile/counts'))).data);
  return { current: Number(b.curr_streak) || 0, best: Number(b.max_streak) || 0 };
}

export async function fetchLoginDates(month: string, client: AxiosInstance = authorisedHttpClient): Promise<unknown[]> {
  const b = body((await client.post(apiUrl('POST /student-profile/calender-logins'), { month })).data);
  return Array.isArray(b.login_dates) ? b.login_dates : [];
}

export function useStreak(today: Date) {
  const userId = currentUserId();
  const month = monthOf(today);
  const counts = useQuery({ queryKey: ['streak', 'counts', userId || null], queryFn: () => fetchStreakCounts() });
  const logins = useQuery({ queryKey: ['streak', 'logins', userId || null, month], queryFn: () => fetchLoginDates(month) });
  useSignInAfter401(counts.error ?? logins.error);
  return { counts, logins };
}
