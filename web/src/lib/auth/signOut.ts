// Sign-out operations the layouts' menus call.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { cacheManager } from '@/lib/cache/cacheManager';
import { connectivity } from '@/lib/cache/connectivity';
import { duzivevPrepAvailable } from '@/lib/native/probes';
import { clearInterviewStorage } from '@/features/interview/storage';
import { clearAuthToken, decodeTokenPayload } from './token';
import { apiUrl } from '@/lib/api/inventory';
import { counted } from '@/lib/counted';
import { askSignOut } from './SignOutQuestion';
import { userStorage } from '@/lib/userStorage';
import { databasesKey, historyKey } from '@/features/sqllab/keys';
import { labStorage, projectKeys, unsavedProject } from '@/features/webdev/storage';
import { demoProject } from '@/features/webdev/demo';

const ownedLabCopies = [databasesKey, historyKey];

export interface SignOutDeps {
  clearUser: () => void;
  goToSignIn: () => void;
  toastError: (message: string) => void;
  client?: AxiosInstance;
  isOnline?: () => boolean;
  prepAvailable?: () => Promise<boolean>;
  /** The "Sign out?" question with its lines; true for "Sign out". */
  ask?: (lines: string[]) => Promise<boolean>;
}

/** True when the server accepted the sign-out; an error is passed on. */
async function serverSignOut(client: AxiosInstance): Promise<boolean> {
  const res = await client.post(apiUrl('POST /auth/logout'), {}, { headers: { 'Content-Type': 'application/json' } });
  return res.status === 200;
}

/** The lines of the "Sign out?" question: each kind of unsaved work the sign-out would drop. */
export function unsavedWorkLines(storage: Pick<Storage, 'key' | 'length' | 'getItem' | 'setItem' | 'removeItem'> | null, userId: number): string[] {
  if (!storage || !(userId > 0)) return [];
  const lines: string[] = [];
  let drafts = 0;
  try {
    for (let i = 0; i < storage.length; i++) {
      const k = storage.key(i);
      // the unsaved editors and projects, not the bases and sends kept beside them
      if (k?.startsWith(`ovx-ide-${userId}-`) && !/\.(base|pending)$/.test(k)) drafts += 1;
    }
  } catch {
    return [];
  }
  if (drafts) lines.push(`Unsaved code in the IDE (${counted(drafts, 'editor')}) is deleted when you sign out.`);
  try {
    // the lab's project is kept for its user, but it is on this computer only
    if (unsavedProject(labStorage(storage, userId), demoProject)) lines.push('An unsaved project in the web lab stays on this computer only, for the next time you sign in here.');
  } catch {
    // not readable: nothing to say
  }
  return lines;
}

/** Asks first when the sign-out would drop unsaved work; true to go on. */
async function confirmDrop(deps: SignOutDeps): Promise<boolean> {
  let userId = 0;
  try {
    userId = Number(decodeTokenPayload(localStorage.getItem('token'))?.user_id) || 0;
  } catch {
    return true;
  }
  const lines = unsavedWorkLines(typeof localStorage === 'undefined' ? null : localStorage, userId);
  return (deps.ask ?? askSignOut)(lines);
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
  // copies an earlier version kept without an owner go to the user signing out, not the next one
  try {
    const userId = Number(decodeTokenPayload(localStorage.getItem('token'))?.user_id) || 0;
    if (userId > 0) {
      for (const key of ownedLabCopies) userStorage(localStorage, userId, ownedLabCopies).getItem(key);
      for (const key of projectKeys) labStorage(localStorage, userId).getItem(key);
    }
  } catch {
    // nothing kept
  }
  clearAuthToken();
  deps.clearUser();
  deps.goToSignIn();
}

/** Staff header: the server must agree, else the user stays signed in. */
export async function directSignOut(deps: SignOutDeps): Promise<void> {
  if (!(await confirmDrop(deps))) return;
  try {
    if (await serverSignOut(deps.client ?? authorisedHttpClient)) return finish(deps);
  } catch {
    // reported below
  }
  deps.toastError('Please try again later');
}

/** Learner and lesson headers: like the direct form, but signs out locally when offline preparation allows it. */
export async function confirmingSignOut(deps: SignOutDeps): Promise<void> {
  if (!(await confirmDrop(deps))) return;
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
