import { allowListA, allowListB, allowListC, openPaths } from './routes';
import type { TokenPayload } from '@/lib/auth/token';

export type GuardStep =
  | { kind: 'stop' }
  | { kind: 'replace'; to: string; clearToken?: boolean }
  | { kind: 'push'; to: string };

export interface GuardInput {
  /** The router's route pattern. */
  path: string;
  /** A token sits in localStorage or the cookie. */
  hasToken: boolean;
  /** The payload of the token as the token reader gives it (null: none or undecodable). */
  payload: TokenPayload | null;
}

/**
 * Whether the address is the framework's error route. The export has no page for it, so its
 * address is served the home page, whose pattern alone would take it home.
 */
export const atErrorRoute = (asPath: string): boolean => asPath.split(/[?#]/)[0].replace(/\/$/, '') === '/_error';

const withoutTrailingSlash = (p: string) => (p.length > 1 && p.endsWith('/') ? p.slice(0, -1) : p);

/** Where the guard sends the user for one route; setting userData is the caller's. */
export function guardDecision({ path, hasToken, payload }: GuardInput): GuardStep {
  if (path === '/_error') return { kind: 'replace', to: '/404' };
  if (path.startsWith('/certificate')) return { kind: 'stop' };
  const p = withoutTrailingSlash(path);
  if (!hasToken) {
    if (openPaths.has(p)) return { kind: 'stop' };
    console.log('[Auth Check] ⚠️ No token found, redirecting to home');
    return { kind: 'replace', to: '/sign_in' };
  }
  if (!payload) return { kind: 'replace', to: '/sign_in', clearToken: true };
  const role = Number(payload.role_id);
  if (p === '/') return { kind: 'push', to: role === 3 ? '/app' : '/panel' };
  if (!path.startsWith('/panel')) return { kind: 'stop' };
  if (role === 3) return { kind: 'push', to: '/app' };
  if (role === 2 && !allowListA.has(p)) return { kind: 'push', to: '/panel' };
  if (role === 4 && !allowListB.has(p)) return { kind: 'replace', to: '/panel' };
  if (role === 5 && !allowListC.has(p)) return { kind: 'push', to: '/panel' };
  return { kind: 'stop' };
}

/**
 * A redirect target is used only when it is a path of this interface: a single leading "/",
 * no scheme-relative "//" or "/\" form, nothing that leaves the origin.
 */
export function safeRedirectPath(value: unknown): string | null {
  if (typeof value !== 'string' || !value.startsWith('/')) return null;
  if (value.startsWith('//') || value.startsWith('/\\')) return null;
  if (/[\u0000-\u001f]/.test(value)) return null;
  try {
    const base = 'http://interface.invalid';
    const u = new URL(value, base);
    if (u.origin !== base) return null;
    return `${u.pathname}${u.search}${u.hash}`;
  } catch {
    return null;
  }
}
