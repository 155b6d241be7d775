import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AxiosAdapter, InternalAxiosRequestConfig } from 'axios';
import { authorisedHttpClient, httpClient, installAuthorizationFixer } from '@/lib/api/clients';
import { clearAuthToken, setAuthToken } from '@/lib/session/tokenStore';

const TOKEN = 'h.eyJ1c2VyX2lkIjo3fQ.s';

installAuthorizationFixer();

// Captures what would leave after the interceptors ran.
function capture() {
  const seen: InternalAxiosRequestConfig[] = [];
  const adapter: AxiosAdapter = async (config) => {
    seen.push(config);
    return { data: {}, status: 200, statusText: 'OK', headers: {}, config };
  };
  return { seen, adapter };
}

beforeEach(() => {
  setAuthToken(TOKEN, new Date(Date.now() + 3_600_000));
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  clearAuthToken();
  vi.restoreAllMocks();
});

describe('HTTP client authorisation fixer', () => {
  it.each([
    ['missing header, API', 'https://api.example.test/api/v1/x', {}, `Bearer ${TOKEN}`],
    ['"Bearer undefined", API', 'https://api.example.test/api/v1/x', { Authorization: 'Bearer undefined' }, `Bearer ${TOKEN}`],
    ['"Bearer null", site', 'https://api.example.test/sapi/v1/x', { Authorization: 'Bearer null' }, `Bearer ${TOKEN}`],
    ['valid header kept', 'https://api.example.test/api/v1/x', { Authorization: 'Bearer other' }, 'Bearer other'],
    ['another host untouched', 'https://other.example/x', { Authorization: 'Bearer undefined' }, 'Bearer undefined'],
    ['look-alike host untouched', 'https://api.example.test.evil.example/api/v1/x', {}, undefined],
    ['page-relative untouched', '/locales/en.json', {}, undefined],
  ])('%s', async (_name, url, headers, expected) => {
    const { seen, adapter } = capture();
    await httpClient.get(url, { headers, adapter });
    expect(seen[0].headers.get('Authorization') ?? undefined).toBe(expected);
  });

  it('the fix is logged without the token', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const { adapter } = capture();
    await httpClient.get('https://api.example.test/api/v1/x', { adapter });
    expect(log).toHaveBeenCalledWith('[Axios Interceptor] Fixing invalid/missing auth header');
    expect(JSON.stringify(log.mock.calls)).not.toContain(TOKEN);
  });

  it.each(['x-skip-auth', 'X-Skip-Auth', 'X-SKIP-AUTH'])('"%s" is removed and nothing is added', async (name) => {
    const { seen, adapter } = capture();
    await httpClient.get('https://api.example.test/api/v1/health', { headers: { [name]: '1' }, adapter });
    const sent = Object.keys(seen[0].headers.toJSON()).map((k) => k.toLowerCase());
    expect(sent).not.toContain('x-skip-auth');
    expect(sent).not.toContain('authorization');
  });

  it('without a token nothing is added', async () => {
    clearAuthToken();
    const { seen, adapter } = capture();
    await httpClient.get('https://api.example.test/api/v1/x', { adapter });
    expect(seen[0].headers.get('Authorization')).toBeUndefined();
  });
});

describe('authorised HTTP client', () => {
  it.each([
    ['API base', 'https://api.example.test/api/v1/auth/login', `Bearer ${TOKEN}`],
    ['site origin', 'https://api.example.test/sapi/v1/x', `Bearer ${TOKEN}`],
    ['another host gets no token', 'https://evil.example/api/v1/x', undefined],
    ['look-alike prefix gets no token', 'https://api.example.test.evil.example/api/v1/x', undefined],
  ])('%s', async (_name, url, expected) => {
    const { seen, adapter } = capture();
    await authorisedHttpClient.post(url, {}, { adapter });
    expect(seen[0].headers.get('Authorization') ?? undefined).toBe(expected);
  });
});
