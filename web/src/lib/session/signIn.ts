// The sign-in request and token handling shared by the sign-in page and the lesson quiz's form.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient, httpClient } from '@/lib/api/clients';
import { safeRedirectPath } from '@/lib/routing/guard';
import { clearInterviewStorage } from '@/features/interview/storage';
import { clearAuthToken, decodeTokenPayload, setAuthToken, tokenExpiry } from './tokenStore';
import { desktopClientHeader } from './desktopClient';
import { cacheManager, type CacheManager } from '@/lib/cache/cacheManager';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { apiUrl } from '@/lib/api/inventory';

export type SignInResult =
  | { kind: 'signed_in'; user: Record<string, unknown>; token: string }
  | { kind: 'bad_token' }
  /** `status` is the reply's, absent when no reply came. */
  | { kind: 'error'; message: string | null; status?: number };

export async function requestSignIn(
  identity: string,
  password: string,
  client: AxiosInstance = authorisedHttpClient,
): Promise<SignInResult> {
  try {
    const res = await client.post(
      apiUrl('POST /auth/login'),
      { identity, password },
      { headers: { 'Content-Type': 'application/json', ...desktopClientHeader() } },
    );
    if (res.status === 204) {
      return { kind: 'error', message: 'Login failed: Server returned empty response. Please check CORS configuration.', status: 204 };
    }
    const token = (res.data as { token?: unknown } | null)?.token;
    const user = typeof token === 'string' ? decodeTokenPayload(token) : null;
    if (typeof token !== 'string' || !user) {
      clearAuthToken();
      return { kind: 'bad_token' };
    }
    setAuthToken(token, tokenExpiry(token));
    return { kind: 'signed_in', user, token };
  } catch (e) {
    const status = (e as { response?: { status?: number } }).response?.status;
    if (status === undefined) return { kind: 'error', message: null };
    if (status === 404) return { kind: 'error', message: 'User with this Email does not exist.', status };
    if (status === 401) return { kind: 'error', message: 'Password is incorrect. Please try again.', status };
    return { kind: 'error', message: 'An unexpected error occurred. Please try again later.', status };
  }
}

/** Where to go after signing in: a same-interface "redirect" path, else the role's area. */
export function afterSignInPath(redirect: unknown, roleId: unknown): string {
  const target = safeRedirectPath(Array.isArray(redirect) ? redirect[0] : redirect);
  if (target) return target;
  return Number(roleId) === 3 ? '/app' : '/panel';
}

/** Staff permission table for roles 6 and above (not 100); failures leave userData as it is. */
export async function fetchIssuedCertificates(
  user: Record<string, unknown>,
  token: string,
  client: AxiosInstance = httpClient,
): Promise<unknown | null> {
  const role = Number(user.role_id);
  if (!(role >= 6) || role === 100) return null;
  try {
    const res = await client.get(apiUrl('GET /employee/certificate/{}', String(user.user_id)), {
      headers: { Authorization: `Bearer ${token}` },
    });
    const text = (res.data as { data?: { issued_certificates?: unknown } })?.data?.issued_certificates;
    return typeof text === 'string' ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

const lastCachedUserKey = 'last_cached_user_id';

/**
 * A learner's sign-in on a computer where another learner's answers are cached empties the whole
 * response cache first. The id is written only after the clearing worked, so a failed clear is
 * tried again at the next sign-in.
 */
export async function learnerSignedIn(userId: unknown, manager: CacheManager = cacheManager): Promise<void> {
  try {
    const id = String(userId);
    const last = localStorage.getItem(lastCachedUserKey);
    if (last && last !== id) {
      clearInterviewStorage();
      await manager.clearAll();
    }
    localStorage.setItem(lastCachedUserKey, id);
  } catch (e) {
    console.error('[Sign-in] could not reset the cache for the new learner:', e);
  }
}

/**
 * The writes queued while offline wait for a good sign-in; the replay sends the signed-in user's
 * only. The page calls this once it stays after the sign-in (a reload would cut the sends off).
 */
export function sendWaitingWrites(monitor: Pick<ConnectivityMonitor, 'triggerRequestSync'> = connectivity): void {
  void monitor.triggerRequestSync().catch((e) => console.error('[Cache] offline request sync failed:', e));
}
