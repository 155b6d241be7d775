// The signed-in user for code that has no access to the store: the record redux-persist keeps,
// else the claims of the stored token.
import { decodeTokenPayload, storedToken, type TokenPayload } from './token';

/** "persist:root" member "userData" (JSON text) as an object; null when missing, unreadable or empty. */
export function persistedUser(): TokenPayload | null {
  try {
    const root: unknown = JSON.parse(localStorage.getItem('persist:root') ?? 'null');
    const text = root && typeof root === 'object' ? (root as { userData?: unknown }).userData : undefined;
    const user: unknown = typeof text === 'string' ? JSON.parse(text) : null;
    if (user && typeof user === 'object' && !Array.isArray(user) && Object.keys(user).length) return user as TokenPayload;
  } catch {
    // unreadable: nobody
  }
  return null;
}

/** The claims of the stored token, expiry not looked at. */
export function tokenUser(): TokenPayload | null {
  return decodeTokenPayload(storedToken());
}

/** The persisted user record, else the token's claims. */
export function storedUser(): TokenPayload | null {
  return persistedUser() ?? tokenUser();
}

const positive = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);

/** The persisted user's user_id (a positive number), else the token's user_id claim; 0 for nobody. */
export function currentUserId(): number {
  return positive(persistedUser()?.user_id) || positive(tokenUser()?.user_id);
}
