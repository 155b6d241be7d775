// Is the platform server answering? Remembered for 20 s, one probe at a time.
import type { AxiosInstance } from 'axios';
import { httpClient } from './clients';
import { apiUrl } from '@/lib/api/inventory';

const REMEMBER_MS = 20_000;
const PROBE_TIMEOUT_MS = 5000;

let remembered: { answer: boolean; at: number } | null = null;
let probing: Promise<boolean> | null = null;

function offline(): boolean {
  return typeof navigator !== 'undefined' && navigator.onLine === false;
}

async function probe(client: AxiosInstance): Promise<boolean> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), PROBE_TIMEOUT_MS);
  try {
    const res = await client.get(apiUrl('GET /health'), {
      signal: abort.signal,
      __skipCacheCheck__: true,
      __noStore__: true,
      validateStatus: () => true,
    } as Parameters<AxiosInstance['get']>[1]);
    return res.status >= 200 && res.status < 300;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

export function isServerReachable(force = false, client: AxiosInstance = httpClient): Promise<boolean> {
  if (offline()) {
    remembered = null;
    return Promise.resolve(false);
  }
  if (!force && remembered && Date.now() - remembered.at < REMEMBER_MS) return Promise.resolve(remembered.answer);
  if (!probing) {
    probing = probe(client).then((answer) => {
      remembered = { answer, at: Date.now() };
      probing = null;
      return answer;
    });
  }
  return probing;
}

/** For tests: forget the remembered answer. */
export function resetReachability(): void {
  remembered = null;
  probing = null;
}
