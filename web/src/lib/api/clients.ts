// The request clients every page uses. The response cache sits on these same instances; see
// install.ts for the order in which the interceptors go on.
import axios, { AxiosHeaders, type InternalAxiosRequestConfig } from 'axios';
import { getAuthToken } from '@/lib/session/tokenStore';
import { isPlatformAddress } from './origin';

/** The default client: pages pass "Authorization" themselves; the fixer repairs a broken one. */
export const httpClient = axios.create();

/** Adds the bearer token to every platform request while a token exists. */
export const authorisedHttpClient = axios.create();

function headerValue(headers: AxiosHeaders, name: string): string | undefined {
  const v = headers.get(name);
  return v === undefined || v === null || v === false ? undefined : String(v);
}

/** Drops a marker header "x-skip-auth" in any letter case; true when it was there. */
function takeSkipAuth(headers: AxiosHeaders): boolean {
  let found = false;
  for (const name of Object.keys(headers.toJSON())) {
    if (name.toLowerCase() === 'x-skip-auth') {
      headers.delete(name);
      found = true;
    }
  }
  return found;
}

function brokenAuthorization(value: string | undefined): boolean {
  return value === undefined || value === '' || value.includes('undefined') || value.includes('null');
}

/** Repairs a missing or "Bearer undefined" header on platform requests; never fails a request. */
export function fixAuthorization(config: InternalAxiosRequestConfig): InternalAxiosRequestConfig {
  try {
    const headers = AxiosHeaders.from(config.headers);
    config.headers = headers;
    if (takeSkipAuth(headers)) return config;
    if (!isPlatformAddress(config.url, config.baseURL)) return config;
    if (!brokenAuthorization(headerValue(headers, 'Authorization'))) return config;
    const token = getAuthToken();
    if (token) {
      headers.set('Authorization', `Bearer ${token}`);
      console.log('[Axios Interceptor] Fixing invalid/missing auth header');
    }
  } catch {
    // leave the request as it was
  }
  return config;
}

/** The authorised client's step: the token goes only to the platform's own origins. */
export function attachBearer(config: InternalAxiosRequestConfig): InternalAxiosRequestConfig {
  try {
    const token = getAuthToken();
    if (token && isPlatformAddress(config.url, config.baseURL)) {
      const headers = AxiosHeaders.from(config.headers);
      headers.set('Authorization', `Bearer ${token}`);
      config.headers = headers;
    }
  } catch {
    // leave the request as it was
  }
  return config;
}

// The token step exists before the cache layer is added, so the cache layer sees requests first.
authorisedHttpClient.interceptors.request.use(attachBearer);

let fixerInstalled = false;

/** Puts the fixer on the default client once; added after the cache layer, it runs before it. */
export function installAuthorizationFixer(): void {
  if (fixerInstalled) return;
  fixerInstalled = true;
  httpClient.interceptors.request.use(fixAuthorization);
}
