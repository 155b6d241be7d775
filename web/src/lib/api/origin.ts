// Which addresses may carry the session token: only the platform's API and site origins.
import { apiBase, siteOrigin } from '@/lib/config';

function originOf(address: string, base?: string): string | null {
  try {
    return new URL(address, base).origin;
  } catch {
    return null;
  }
}

function pageAddress(): string | undefined {
  return typeof location !== 'undefined' ? location.href : undefined;
}

/**
 * The request address (base URL plus URL) resolved the way the browser would, compared by parsed
 * origin, so "api.host.evil" or "api.host@evil" never match "api.host".
 */
export function isPlatformAddress(
  url: string | undefined,
  baseURL?: string,
  platform: readonly string[] = [apiBase, siteOrigin],
): boolean {
  const page = pageAddress();
  const base = baseURL ? (originOf(baseURL, page) ? new URL(baseURL, page).href : undefined) : page;
  const origin = originOf(url ?? '', base);
  if (!origin || origin === 'null') return false;
  return platform.some((p) => originOf(p) === origin);
}
