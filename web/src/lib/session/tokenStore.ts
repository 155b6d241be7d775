// The session token in its three places: localStorage "token" (master copy), "token_expiry",
// and a cookie mirror the app origin may not keep.
import { clearAuthToken, decodeTokenPayload, getAuthToken, hasAuthToken, readCookie } from '@/lib/auth/token';

export { clearAuthToken, decodeTokenPayload, getAuthToken, hasAuthToken };

const TEN_YEARS_MS = 315_360_000_000;
const ONE_DAY_MS = 86_400_000;

function writeTokenCookie(token: string, expiry: Date | null) {
  let cookie = `token=${encodeURIComponent(token)}; Path=/; SameSite=Lax`;
  if (expiry && Number.isFinite(expiry.getTime())) cookie += `; Expires=${expiry.toUTCString()}`;
  document.cookie = cookie;
}

/** exp × 1,000 ms when the payload has a numeric exp, else ten years from now. */
export function tokenExpiry(token: string, now: number = Date.now()): Date {
  const exp = decodeTokenPayload(token)?.exp;
  if (typeof exp === 'number' && Number.isFinite(exp)) return new Date(exp * 1000);
  return new Date(now + TEN_YEARS_MS);
}

export function setAuthToken(token: string, expiry: Date): void {
  try {
    const iso = expiry.toISOString();
    localStorage.setItem('token', token);
    localStorage.setItem('token_expiry', iso);
    try {
      writeTokenCookie(token, expiry);
    } catch {
      // the cookie is only a mirror
    }
    if (localStorage.getItem('token') !== token || localStorage.getItem('token_expiry') !== iso) {
      console.error('[AUTH DEBUG] ❌ CRITICAL: Token not readable immediately after writing!');
    }
  } catch (e) {
    console.error('[Auth Storage] Failed to set token:', e);
  }
}

/** Reconciles the copies: localStorage wins, the cookie refills a lost localStorage copy. */
export function syncAuthTokenToCookie(): void {
  try {
    const stored = localStorage.getItem('token');
    const cookie = readCookie('token');
    if (stored) {
      if (cookie !== stored) {
        const raw = localStorage.getItem('token_expiry');
        const at = raw ? new Date(raw) : null;
        writeTokenCookie(stored, at && Number.isFinite(at.getTime()) ? at : null);
      }
    } else if (cookie) {
      localStorage.setItem('token', cookie);
    }
  } catch (e) {
    console.error('[AUTH DEBUG] token copy reconcile failed:', e);
  }
}

export function getAuthHeader(): string | null {
  const token = getAuthToken();
  return token ? `Bearer ${token}` : null;
}

export interface CookieOptions {
  expires?: Date | number;
  path?: string;
}

// The interface's cookie helpers: "token" goes to the token store, other names to real cookies.
export function getCookie(name: string): string | undefined {
  if (name === 'token') return getAuthToken() ?? undefined;
  return readCookie(name) ?? undefined;
}

export function setCookie(name: string, value: string, options: CookieOptions = {}): void {
  const expires =
    options.expires instanceof Date
      ? options.expires
      : typeof options.expires === 'number'
        ? new Date(Date.now() + options.expires * ONE_DAY_MS)
        : null;
  if (name === 'token') {
    setAuthToken(value, expires ?? new Date(Date.now() + ONE_DAY_MS));
    return;
  }
  try {
    let cookie = `${encodeURIComponent(name)}=${encodeURIComponent(value)}; Path=${options.path ?? '/'}; SameSite=Lax`;
    if (expires) cookie += `; Expires=${expires.toUTCString()}`;
    document.cookie = cookie;
  } catch {
    // cookies unavailable
  }
}

export function deleteCookie(name: string, options: { path?: string } = {}): void {
  if (name === 'token') return clearAuthToken();
  try {
    document.cookie = `${encodeURIComponent(name)}=; Path=${options.path ?? '/'}; Expires=Thu, 01 Jan 1970 00:00:00 GMT; SameSite=Lax`;
  } catch {
    // cookies unavailable
  }
}

export function hasCookie(name: string): boolean {
  if (name === 'token') return hasAuthToken();
  return readCookie(name) !== null;
}
