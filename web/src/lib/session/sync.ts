// Start-up session refresh: the server may hand back a renewed token. Never throws, never signs out.
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { decodeTokenPayload, getAuthToken, setAuthToken, tokenExpiry } from './tokenStore';
import { desktopClientHeader } from './desktopClient';
import { apiUrl } from '@/lib/api/inventory';

export type SyncOutcome = 'skipped' | 'unchanged' | 'updated' | 'unreachable';

export interface SyncResult {
  outcome: SyncOutcome;
  user?: unknown;
  school?: unknown;
}

export interface SyncOptions {
  client?: AxiosInstance;
  /** True while the connectivity monitor runs the offline mode. */
  duzivevActive?: () => boolean;
  raceMs?: number;
}

const REQUEST_TIMEOUT_MS = 3000;
const RACE_MS = 3500;

let running: Promise<SyncResult> | null = null;

async function runSync(client: AxiosInstance, duzivevActive: () => boolean): Promise<SyncResult> {
  const token = getAuthToken();
  if (duzivevActive() || !token) return { outcome: 'skipped' };
  try {
    const res = await client.post(
      apiUrl('POST /auth/sync'),
      {},
      {
        timeout: REQUEST_TIMEOUT_MS,
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}`, ...desktopClientHeader() },
        __skipCacheCheck__: true,
        __noStore__: true,
      } as Parameters<AxiosInstance['post']>[2],
    );
    const data = (res.data ?? {}) as { updated?: unknown; token?: unknown; user?: unknown; school?: unknown };
    const carried = { user: data.user, school: data.school };
    if (data.updated !== true) return { outcome: 'unchanged', ...carried };
    const next = data.token;
    if (typeof next !== 'string' || next.split('.').length !== 3 || !decodeTokenPayload(next)) {
      console.log('[Session Sync] Response was not a token — leaving the session alone');
      return { outcome: 'unreachable', ...carried };
    }
    setAuthToken(next, tokenExpiry(next));
    return { outcome: 'updated', ...carried };
  } catch {
    return { outcome: 'unreachable' };
  }
}

/** One sync at a time; the caller stops waiting after 3.5 s while the request may still finish. */
export function syncSession(options: SyncOptions = {}): Promise<SyncResult> {
  if (!running) {
    running = runSync(options.client ?? httpClient, options.duzivevActive ?? (() => false)).finally(() => {
      running = null;
    });
  }
  const flight = running;
  return new Promise<SyncResult>((resolve) => {
    const timer = setTimeout(() => resolve({ outcome: 'unreachable' }), options.raceMs ?? RACE_MS);
    flight.then((r) => {
      clearTimeout(timer);
      resolve(r);
    });
  });
}

/** The user record for userData after a sync that carried both user and school, else null. */
export function applySessionSync(result: SyncResult, currentToken: string | null): Record<string, unknown> | null {
  if (result.user == null || result.school == null) return null;
  const payload = decodeTokenPayload(currentToken);
  return payload ? { ...payload } : null;
}
