// Sign-out operations the layouts' menus call.
import { apiBase } from '@/lib/config';
import { clearAuthToken, getAuthToken } from './token';
import { duzivevPrepAvailable } from '@/lib/native/probes';

export interface SignOutDeps {
  clearUser: () => void;
  goToSignIn: () => void;
  toastError: (message: string) => void;
}

async function postLogout(): Promise<Response> {
  return fetch(`${apiBase}/auth/logout`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${getAuthToken() ?? ''}` },
    body: '{}',
  });
}

function finish(deps: SignOutDeps) {
  clearAuthToken();
  deps.clearUser();
  deps.goToSignIn();
}

/** Staff header: the server must agree, else the user stays signed in. */
export async function directSignOut(deps: SignOutDeps): Promise<void> {
  try {
    const res = await postLogout();
    if (res.status === 200) return finish(deps);
  } catch {
    // reported below
  }
  deps.toastError('Please try again later');
}

/** Learner and lesson headers: like the direct form, but signs out locally when offline preparation allows it. */
export async function confirmingSignOut(deps: SignOutDeps): Promise<void> {
  const prep = await offlinePrepAvailable();
  if (prep && typeof navigator !== 'undefined' && navigator.onLine === false) return finish(deps);
  try {
    const res = await postLogout();
    if (res.status === 200) return finish(deps);
  } catch {
    if (prep) return finish(deps);
  }
  deps.toastError('Please try again later');
}

async function offlinePrepAvailable(): Promise<boolean> {
  try {
    const token = localStorage.getItem('token');
    const part = token?.split('.')[1];
    const role = part ? Number(JSON.parse(atob(part.replace(/-/g, '+').replace(/_/g, '/'))).role_id) : 0;
    if (!(role > 0)) return false;
  } catch {
    return false;
  }
  return duzivevPrepAvailable();
}
