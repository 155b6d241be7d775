// Sign-out operations the layouts' menus call.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { cacheManager } from '@/lib/cache/cacheManager';
import { connectivity } from '@/lib/cache/connectivity';
import { duzivevPrepAvailable } from '@/lib/native/probes';
import { clearInterviewStorage } from '@/features/interview/storage';
import { clearAuthToken, decodeTokenPayload } from './token';
import { apiUrl } from '@/lib/api/inventory';

export interface SignOutDeps {
  clearUser: () => void;
  goToSignIn: () => void;
  toastError: (message: string) => void;
  client?: AxiosInstance;
  isOnline?: () => boolean;
  prepAvailable?: () => Promise<boolean>;
}

/** True when the server accepted the sign-out; an error is passed on. */
async function serverSignOut(client: AxiosInstance): Promise<boolean> {
  const res = await client.post(apiUrl('POST /auth/logout'), {}, { headers: { 'Content-Type': 'application/json' } });
  return res.status === 200;
}

async function finish(deps: SignOutDeps) {
  // the course walk's resume service stops before the user's cached answers go
  try {
    (await import('@/lib/precache/network')).networkResumeService.stopMonitoring();
  } catch {
    // not loaded: nothing to stop
  }
  // the cache belongs to the token's user, so it goes before the token
  try {
    await cacheManager.clearUserData();
  } catch (e) {
    console.error('[Cache] could not clear the signed-out user\'s data:', e);
  }
  // the interview's photo and answers must not wait for the next learner
  clearInterviewStorage();
  clearAuthToken();
  deps.clearUser();
  deps.goToSignIn();
}

/** Staff header: the server must agree, else the user stays signed in. */
export async function directSignOut(deps: SignOutDeps): Promise<void> {
  try {
    if (await serverSignOut(deps.client ?? authorisedHttpClient)) return finish(deps);
  } catch {
    // reported below
  }
  deps.toastError('Please try again later');
}

/** Learner and lesson headers: like the direct form, but signs out locally when offline preparation allows it. */
export async function confirmingSignOut(deps: SignOutDeps): Promise<void> {
  const prep = await offlinePrepAvailable(deps.prepAvailable ?? duzivevPrepAvailable);
  const online = (deps.isOnline ?? (() => connectivity.isOnline()))();
  if (prep && !online) return finish(deps);
  try {
    if (await serverSignOut(deps.client ?? authorisedHttpClient)) return finish(deps);
  } catch (e) {
    if (prep && !(e as { response?: unknown })?.response) return finish(deps);
  }
  deps.toastError('Please try again later');
}

async function offlinePrepAvailable(probe: () => Promise<boolean>): Promise<boolean> {
  let token: string | null = null;
  try {
    token = localStorage.getItem('token');
  } catch {
    return false;
  }
  const role = Number(decodeTokenPayload(token)?.role_id);
  if (!(role > 0)) return false;
  return probe();
}
