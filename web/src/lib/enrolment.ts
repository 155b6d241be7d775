// Whether the signed-in learner is enrolled in a course: the interface's cached answer for this
// user, else the server's.
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { getAuthToken } from '@/lib/auth/token';

export type EnrolmentOutcome = 'enrolled' | 'not-enrolled' | 'sign-in' | 'undetermined';

export const enrolmentCacheKey = 'enrollment_status_cache';
export const enrolmentTimeoutMs = 15_000;

export interface EnrolmentDeps {
  client?: AxiosInstance;
  url?: string;
  token?: () => string | null;
  storage?: Pick<Storage, 'getItem'>;
  timeoutMs?: number;
}

/** The cached {isEnrolled, timestamp, userId} when it belongs to this user. */
function cachedOutcome(storage: Pick<Storage, 'getItem'> | undefined, userId: unknown): EnrolmentOutcome | null {
  try {
    const c: unknown = JSON.parse(storage?.getItem(enrolmentCacheKey) ?? 'null');
    if (!c || typeof c !== 'object') return null;
    const { isEnrolled, userId: owner } = c as { isEnrolled?: unknown; userId?: unknown };
    if (typeof isEnrolled !== 'boolean' || owner === undefined || owner === null || String(owner) !== String(userId)) return null;
    return isEnrolled ? 'enrolled' : 'not-enrolled';
  } catch {
    return null;
  }
}

/** A refusal that means the sign-in is no longer good: 401, or a 400 about the token or the user id. */
function needsSignIn(e: unknown): boolean {
  const response = (e as { response?: { status?: number; data?: unknown } } | null)?.response;
  if (!response) return false;
  if (response.status === 401) return true;
  if (response.status !== 400) return false;
  const data = response.data as { message?: unknown } | string | null | undefined;
  const message = typeof data === 'string' ? data : typeof data?.message === 'string' ? data.message : '';
  return message.includes('JWT') || /token|user id/i.test(message);
}

export async function checkEnrolment(userId: unknown, deps: EnrolmentDeps = {}): Promise<EnrolmentOutcome> {
  const storage = deps.storage ?? (typeof localStorage === 'undefined' ? undefined : localStorage);
  const cached = cachedOutcome(storage, userId);
  if (cached) return cached;
  const token = (deps.token ?? getAuthToken)();
  if (!token) return 'sign-in';
  try {
    const res = await (deps.client ?? httpClient).get(deps.url ?? apiUrl('GET /checkIfEnrolled'), {
      headers: { Authorization: `Bearer ${token}` },
      timeout: deps.timeoutMs ?? enrolmentTimeoutMs,
    });
    const data = (res.data as { data?: unknown } | null)?.data;
    return data === true ? 'enrolled' : data === false ? 'not-enrolled' : 'undetermined';
  } catch (e) {
    return needsSignIn(e) ? 'sign-in' : 'undetermined';
  }
}
