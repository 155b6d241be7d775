import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clearAuthToken,
  deleteCookie,
  getAuthHeader,
  getAuthToken,
  getCookie,
  hasAuthToken,
  hasCookie,
  setAuthToken,
  setCookie,
  syncAuthTokenToCookie,
  tokenExpiry,
} from '@/lib/session/tokenStore';

const b64url = (text: string) =>
  btoa(String.fromCharCode(...new TextEncoder().encode(text))).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
const tokenWith = (payload: unknown) => `${b64url('{"alg":"HS256"}')}.${b64url(JSON.stringify(payload))}.sig`;

function cookieToken(): string | null {
  const hit = document.cookie.split(';').map((p) => p.trim()).find((p) => p.startsWith('token='));
  return hit ? decodeURIComponent(hit.slice(6)) : null;
}

function setOnline(online: boolean) {
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online);
}

afterEach(() => {
  clearAuthToken();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('tokenExpiry', () => {
  const now = Date.UTC(2026, 0, 1);
  it.each([
    ['numeric exp', { user_id: 1, exp: 1_900_000_000 }, new Date(1_900_000_000_000)],
    ['no exp: ten years', { user_id: 1 }, new Date(now + 315_360_000_000)],
    ['exp as text is not numeric', { user_id: 1, exp: '1900000000' }, new Date(now + 315_360_000_000)],
  ])('%s', (_name, payload, expected) => {
    expect(tokenExpiry(tokenWith(payload), now)).toEqual(expected);
  });

  it('an undecodable token gets the ten-year expiry', () => {
    expect(tokenExpiry('garbage', now)).toEqual(new Date(now + 315_360_000_000));
  });
});

describe('setAuthToken / getAuthToken', () => {
  it('writes all three places and reads them back', () => {
    const token = tokenWith({ user_id: 7, exp: 4_000_000_000 });
    const expiry = tokenExpiry(token);
    setAuthToken(token, expiry);
    expect(localStorage.getItem('token')).toBe(token);
    expect(localStorage.getItem('token_expiry')).toBe(expiry.toISOString());
    expect(cookieToken()).toBe(token);
    expect(getAuthToken()).toBe(token);
    expect(getAuthHeader()).toBe(`Bearer ${token}`);
  });

  it('a lost localStorage copy is restored from the cookie', () => {
    const token = tokenWith({ user_id: 7 });
    setAuthToken(token, tokenExpiry(token));
    localStorage.removeItem('token');
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    expect(getAuthToken()).toBe(token);
    expect(localStorage.getItem('token')).toBe(token);
    expect(log).toHaveBeenCalledWith('[AUTH DEBUG] Found token in cookie (fallback)');
  });

  it('an expired token is kept offline and cleared on the first read back online', () => {
    const token = tokenWith({ user_id: 7, exp: 1 });
    setAuthToken(token, new Date(Date.now() - 1000));
    vi.spyOn(console, 'log').mockImplementation(() => {});
    setOnline(false);
    expect(getAuthToken()).toBe(token);
    setOnline(true);
    expect(getAuthToken()).toBeNull();
    expect(hasAuthToken()).toBe(false);
    expect(getAuthHeader()).toBeNull();
  });

  it('storage that throws counts as nothing stored and is logged', () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    setAuthToken('a.b.c', new Date());
    expect(err).toHaveBeenCalledWith('[Auth Storage] Failed to set token:', expect.any(Error));
    expect(localStorage.getItem('token')).toBeNull();
  });

  it('clearAuthToken removes every copy', () => {
    const token = tokenWith({ user_id: 7 });
    setAuthToken(token, tokenExpiry(token));
    clearAuthToken();
    expect(localStorage.getItem('token')).toBeNull();
    expect(localStorage.getItem('token_expiry')).toBeNull();
    expect(cookieToken()).toBeNull();
  });
});

describe('syncAuthTokenToCookie', () => {
  it('rewrites a stale cookie from localStorage', () => {
    localStorage.setItem('token', 'a.b.c');
    document.cookie = 'token=old; Path=/';
    syncAuthTokenToCookie();
    expect(cookieToken()).toBe('a.b.c');
  });

  it('copies the cookie into localStorage when only the cookie holds a token', () => {
    document.cookie = `token=${encodeURIComponent('x.y.z')}; Path=/`;
    syncAuthTokenToCookie();
    expect(localStorage.getItem('token')).toBe('x.y.z');
  });
});

describe('cookie wrapper', () => {
  it('routes "token" to the token store', () => {
    vi.useFakeTimers({ now: Date.UTC(2026, 5, 1), toFake: ['Date'] });
    setCookie('token', 'a.b.c');
    expect(localStorage.getItem('token_expiry')).toBe(new Date(Date.UTC(2026, 5, 2)).toISOString());
    expect(getCookie('token')).toBe('a.b.c');
    expect(hasCookie('token')).toBe(true);
    deleteCookie('token');
    expect(hasCookie('token')).toBe(false);
    expect(localStorage.getItem('token')).toBeNull();
  });

  it('takes an explicit expiry for "token"', () => {
    const at = new Date(Date.now() + 5 * 86_400_000);
    setCookie('token', 'a.b.c', { expires: at });
    expect(localStorage.getItem('token_expiry')).toBe(at.toISOString());
  });

  it('other names are ordinary cookies', () => {
    setCookie('theme', 'dark mode');
    expect(getCookie('theme')).toBe('dark mode');
    expect(localStorage.getItem('theme')).toBeNull();
    deleteCookie('theme');
    expect(hasCookie('theme')).toBe(false);
  });
});
