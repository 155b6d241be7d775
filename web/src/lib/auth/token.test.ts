import { describe, expect, it, vi } from 'vitest';
import { clearAuthToken, decodeTokenPayload, getAuthToken, hasAuthToken } from './token';

const enc = (o: unknown) => btoa(String.fromCharCode(...new TextEncoder().encode(JSON.stringify(o)))).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

describe('token payload', () => {
  it.each([
    [`h.${enc({ user_id: 1, role_id: 3 })}.s`, { user_id: 1, role_id: 3 }],
    [`h.${enc({ user_name: 'Zoë ✓' })}.s`, { user_name: 'Zoë ✓' }],
    [`h.${enc([1, 2])}.s`, null],
    [`h.${enc('text')}.s`, null],
    ['h.!!!.s', null],
    ['only.two', null],
    ['', null],
  ])('%s', (token, expected) => {
    expect(decodeTokenPayload(token)).toEqual(expected);
  });
});

describe('token store reads', () => {
  it('drops an expired token online and keeps it offline', () => {
    localStorage.setItem('token', 'a.b.c');
    localStorage.setItem('token_expiry', new Date(Date.now() - 1000).toISOString());
    const online = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    expect(getAuthToken()).toBe('a.b.c');
    online.mockReturnValue(true);
    expect(getAuthToken()).toBeNull();
    expect(hasAuthToken()).toBe(false);
    online.mockRestore();
  });

  it('takes the cookie copy when localStorage lost the token', () => {
    document.cookie = 'token=x.y.z; Path=/';
    expect(hasAuthToken()).toBe(true);
    expect(getAuthToken()).toBe('x.y.z');
    expect(localStorage.getItem('token')).toBe('x.y.z');
    clearAuthToken();
    expect(hasAuthToken()).toBe(false);
  });
});
