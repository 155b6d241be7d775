import { afterEach, describe, expect, it } from 'vitest';
import { currentOwner } from '@/lib/cache/owner';
import { currentUserId, storedUser } from './currentUser';

// A token whose payload holds UTF-8 text and needs base64 padding, as the server's do.
const token = (claims: object) => {
  const bytes = new TextEncoder().encode(JSON.stringify(claims));
  const b64 = btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  return `h.${b64}.s`;
};
const persist = (user: unknown) =>
  localStorage.setItem('persist:root', JSON.stringify({ userData: typeof user === 'string' ? user : JSON.stringify(user), _persist: '{}' }));

afterEach(() => {
  document.cookie = 'token=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT';
});

describe('the current user outside the store', () => {
  it.each([
    ['persisted record', () => persist({ user_id: 7 }), 7],
    ['persisted record beats the token', () => {
      persist({ user_id: 7 });
      localStorage.setItem('token', token({ user_id: 9 }));
    }, 7],
    ['empty record: the token claim', () => {
      persist({});
      localStorage.setItem('token', token({ user_id: 9, user_name: 'Zoë' }));
    }, 9],
    ['unreadable record: the token claim', () => {
      persist('{oops');
      localStorage.setItem('token', token({ user_id: 9 }));
    }, 9],
    ['a text id is no id', () => {
      persist({ user_id: '7' });
      localStorage.setItem('token', token({ user_id: '9' }));
    }, 0],
    ['negative id: the token claim', () => {
      persist({ user_id: -1 });
      localStorage.setItem('token', token({ user_id: 12 }));
    }, 12],
    ['only the cookie copy of the token', () => (document.cookie = `token=${encodeURIComponent(token({ user_id: 5 }))}; Path=/`), 5],
    ['nobody', () => undefined, 0],
  ])('%s', (_name, arrange, id) => {
    arrange();
    expect(currentUserId()).toBe(id);
  });

  it('gives the whole record for readers that need more than the id', () => {
    localStorage.setItem('token', token({ user_id: 9, user_name: 'Zoë', role_id: 3 }));
    expect(storedUser()).toEqual({ user_id: 9, user_name: 'Zoë', role_id: 3 });
    expect(currentOwner()).toEqual({ userId: 9, roleId: 3 });
    persist({ user_id: 4, role_id: 2 });
    expect(storedUser()).toEqual({ user_id: 4, role_id: 2 });
    // The cache's owner is the token's user, whatever the store says.
    expect(currentOwner()).toEqual({ userId: 9, roleId: 3 });
  });
});
