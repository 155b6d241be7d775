import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AxiosAdapter, InternalAxiosRequestConfig } from 'axios';
import { authorisedHttpClient, httpClient } from '@/lib/api/clients';
import { installInterceptors } from '@/lib/api/install';

installInterceptors();
import { connectivity } from '@/lib/cache/connectivity';
import { clearAuthToken, setAuthToken } from '@/lib/session/tokenStore';

// user_id 7
const TOKEN = 'h.eyJ1c2VyX2lkIjo3LCJyb2xlX2lkIjozfQ.s';
const api = 'https://api.example.test/api/v1';

function server() {
  const seen: InternalAxiosRequestConfig[] = [];
  let n = 0;
  const adapter: AxiosAdapter = async (config) => {
    seen.push(config);
    return { data: { n: ++n }, status: 200, statusText: 'OK', headers: {}, config };
  };
  return { seen, adapter };
}

beforeEach(() => {
  setAuthToken(TOKEN, new Date(Date.now() + 3_600_000));
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  clearAuthToken();
  connectivity.report(true);
  vi.restoreAllMocks();
});

describe('interceptors installed at load', () => {
  it('a second installation adds nothing', () => {
    installInterceptors();
    installInterceptors();
    const lines = (console.log as any).mock.calls.map((c: unknown[]) => c[0]);
    expect(lines.filter((l: string) => l.startsWith('[App Init]'))).toEqual([]);
  });

  it.each([
    ['default client', httpClient, '/courses'],
    ['authorised client', authorisedHttpClient, '/instructors'],
  ] as const)('%s: the token goes out on the first read, the second read is the cached copy', async (_n, client, path) => {
    const { seen, adapter } = server();
    const first = await client.get(`${api}${path}`, { adapter });
    expect(seen[0].headers.get('Authorization')).toBe(`Bearer ${TOKEN}`);
    expect(first.data).toEqual({ n: 1 });
    const second = await client.get(`${api}${path}`, { adapter });
    expect([second.statusText, second.data]).toEqual(['OK (Cached)', { n: 1 }]);
  });

  it('an offline write of the authorised client is queued without the token', async () => {
    connectivity.report(false);
    const { seen, adapter } = server();
    await expect(authorisedHttpClient.post(`${api}/notes`, { text: 'x' }, { adapter })).rejects.toMatchObject({ __QUEUED_REQUEST__: true });
    expect(seen).toEqual([]);
    const queued = JSON.parse(localStorage.getItem('duzivev_queue_7') ?? '[]');
    expect(queued).toHaveLength(1);
    expect(JSON.stringify(queued)).not.toContain(TOKEN);
  });
});
