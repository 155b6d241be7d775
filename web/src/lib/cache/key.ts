// Cache keys of requests, and the path families served by the secondary API base.
import { apiBase, sapiBase, siteOrigin } from '../config';

/** Base URL and request URL joined; parameters sorted by name and appended. */
export function cacheUrl(url: string, params?: Record<string, unknown> | null, baseURL?: string): string {
  let full = url;
  if (baseURL && !/^[a-z][a-z0-9+.-]*:/i.test(url)) full = `${baseURL.replace(/\/+$/, '')}/${url.replace(/^\/+/, '')}`;
  if (!params) return full;
  const entries = Object.entries(params)
    .filter(([, v]) => v !== null && v !== undefined)
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  if (!entries.length) return full;
  const query = entries.map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(String(v))}`).join('&');
  return `${full}${full.includes('?') ? '&' : '?'}${query}`;
}

const secondaryFamilies = [
  /^\/company(\/|$)/,
  /^\/aiinterview(\/|$)/,
  /^\/ai\/(result\/[^/]+|hr|tech|hr_sets|tech_sets|hiring|voiceGen|analyzer|wisper|askvelda|save_interview_result|image_analyzer)$/,
  /^\/checkIfEnrolled$/,
  /^\/admin\/(resume|resume_templates|interviewer)(\/|$)/,
  /^\/resume\/(summary|improve)$/,
  /^\/resume_templates$/,
  /^\/code\/(tags|questions|passed|submissions|submit|hints|files|v2|notes|playlists|roadmaps)(\/|$)/,
  /^\/code\/teacher\/dsa-stats$/,
  /^\/compiler\/prewarm$/,
  /^\/insert\/excel\/status$/,
  /^\/newsletter$/,
  /^\/theory\/questions(?!\/upload)(\/|$)/,
  /^\/placement(\/|$)/,
];

/** A URL under the API base whose path belongs to the secondary API base, moved there. */
export function rewriteToSecondary(url: string, api = apiBase, sapi = sapiBase): string {
  const prefix = `${api}/`;
  if (!url.startsWith(prefix)) return url;
  const rest = url.slice(api.length);
  let path = rest.split('?')[0];
  if (path.length > 1 && path.endsWith('/')) path = path.slice(0, -1);
  return secondaryFamilies.some((re) => re.test(path)) ? `${sapi}${rest}` : url;
}

export function isSecondary(url: string, sapi = sapiBase): boolean {
  return url === sapi || url.startsWith(`${sapi}/`) || url.startsWith(`${sapi}?`);
}

/** Absolute http(s) addresses of other hosts are neither looked up nor stored. */
export function inCacheScope(url: string, api = apiBase, site = siteOrigin): boolean {
  if (!/^https?:\/\//i.test(url)) return true;
  // Compared by origin, so "https://host.example" never admits "https://host.example.evil".
  const origin = (u: string) => {
    try {
      return new URL(u).origin;
    } catch {
      return null;
    }
  };
  const o = origin(url);
  return o !== null && (o === origin(api) || o === origin(site));
}
