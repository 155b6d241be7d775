// Where the session token lives: localStorage "token" (the master copy), "token_expiry", and a
// cookie copy that the app origin may not keep.

export type TokenPayload = Record<string, unknown>;

/** One cookie's decoded value, or null; unreadable cookies count as none. */
export function readCookie(name: string): string | null {
  try {
    for (const part of document.cookie.split(';')) {
      const [k, ...rest] = part.trim().split('=');
      if (k === name) return decodeURIComponent(rest.join('='));
    }
  } catch {
    // unreadable cookies count as none
  }
  return null;
}

function browserOffline(): boolean {
  return typeof navigator !== 'undefined' && navigator.onLine === false;
}

/** localStorage "token" or the cookie "token" is present; expiry is not looked at. */
export function hasAuthToken(): boolean {
  try {
    if (localStorage.getItem('token')) return true;
  } catch {
    // fall through to the cookie
  }
  return Boolean(readCookie('token'));
}

export function clearAuthToken(): void {
  try {
    localStorage.removeItem('token');
    localStorage.removeItem('token_expiry');
    document.cookie = 'token=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; SameSite=Lax';
  } catch (e) {
    console.error('[Auth Storage] Failed to clear token:', e);
  }
}

/** The stored token as it is (localStorage, else the cookie copy), expiry not looked at and nothing rewritten. */
export function storedToken(): string | null {
  try {
    const token = localStorage.getItem('token');
    if (token) return token;
  } catch {
    // fall through to the cookie
  }
  return readCookie('token');
}

/** True once the stored expiry has passed (none stored: not expired); unreadable storage counts as expired. */
export function tokenExpired(now: number = Date.now()): boolean {
  try {
    const at = Date.parse(localStorage.getItem('token_expiry') ?? '');
    return Number.isFinite(at) && at < now;
  } catch {
    return true;
  }
}

/** The token, or null; an expired token is dropped unless the browser is offline. */
export function getAuthToken(): string | null {
  try {
    let token = localStorage.getItem('token');
    if (!token) {
      token = readCookie('token');
      if (!token) return null;
      localStorage.setItem('token', token);
      console.log('[AUTH DEBUG] Found token in cookie (fallback)');
    }
    if (tokenExpired()) {
      if (browserOffline()) {
        console.log('[AUTH DEBUG] Token expired while offline — keeping it until back online');
        return token;
      }
      clearAuthToken();
      return null;
    }
    return token;
  } catch (e) {
    console.error('[Auth Storage] Failed to get token:', e);
    return null;
  }
}

/** The token's payload (base64url middle part, UTF-8 JSON) when it is an object; no signature check. */
export function decodeTokenPayload(token: string | null | undefined): TokenPayload | null {
  if (!token) return null;
  const parts = token.split('.');
  if (parts.length !== 3 || !parts[1]) return null;
  try {
    const b64 = parts[1].replace(/-/g, '+').replace(/_/g, '/');
    const padded = b64 + '='.repeat((4 - (b64.length % 4)) % 4);
    const bytes = Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
    const value: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as TokenPayload) : null;
  } catch {
    return null;
  }
}
