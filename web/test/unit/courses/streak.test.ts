import { describe, expect, it } from 'vitest';
import axios from 'axios';
import type { ConnectivityMonitor } from '@/lib/cache/connectivity';
import { type FakeServer, useFakeApi } from '../support/fakeServer';

let server: FakeServer;
useFakeApi((s) => (server = s));

const monitor = (online: boolean) => ({ isOnline: () => online }) as unknown as ConnectivityMonitor;

describe('streak sources', () => {
  it('asks for the month\'s login dates online and not at all offline', async () => {
    const { fetchLoginDates } = await import('@/features/courses/streak');
    server.route('POST /api/v1/student-profile/calender-logins', (req: unknown, body: { month: string }) => ({
      status: 200,
      body: { data: { login_dates: body.month === '2026-06' ? ['2026-06-01'] : [] } },
    }));
    expect(await fetchLoginDates('2026-06', axios.create(), monitor(true))).toEqual(['2026-06-01']);
    const sent = server.requests('POST', '/api/v1/student-profile/calender-logins').length;
    await expect(fetchLoginDates('2026-06', axios.create(), monitor(false))).rejects.toThrow();
    expect(server.requests('POST', '/api/v1/student-profile/calender-logins').length).toBe(sent);
  });

  it('reads the counts whether or not they come wrapped in data', async () => {
    const { fetchStreakCounts } = await import('@/features/courses/streak');
    server.route('GET /api/v1/student-profile/counts', () => ({ status: 200, body: { data: { curr_streak: 3, max_streak: 8 } } }));
    expect(await fetchStreakCounts(axios.create())).toEqual({ current: 3, best: 8 });
    server.route('GET /api/v1/student-profile/counts', () => ({ status: 200, body: { curr_streak: '2' } }));
    expect(await fetchStreakCounts(axios.create())).toEqual({ current: 2, best: 0 });
  });
});
