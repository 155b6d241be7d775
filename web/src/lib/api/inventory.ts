// Addresses of the platform server's calls. Pages build them through `apiUrl`, so a call that is
// not listed in the table (./endpoints) does not compile.
import { apiBase, siteOrigin } from '@/lib/config';
import type { inventory } from './endpoints';

export type { Endpoint } from './endpoints';

export type EndpointName = keyof typeof inventory;
export type Method = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

type PathOf<N> = N extends `${string} ${infer P}` ? P : never;
type Holes<S extends string, A extends unknown[] = []> = S extends `${string}{}${infer R}` ? Holes<R, [...A, string | number]> : A;

const sitePrefix = '{site}';

/** The address of a listed call; every "{}" takes the next segment, URI-encoded. */
export function apiUrl<N extends EndpointName>(name: N, ...segments: Holes<PathOf<N>>): string {
  const path = name.slice(name.indexOf(' ') + 1);
  let i = 0;
  const filled = path.replace(/\{\}/g, () => {
    if (i >= segments.length) throw new Error(`${name}: a path segment is missing`);
    return encodeURIComponent(String(segments[i++]));
  });
  if (i !== segments.length) throw new Error(`${name}: too many path segments`);
  return filled.startsWith(sitePrefix) ? `${siteOrigin}${filled.slice(sitePrefix.length)}` : `${apiBase}${filled}`;
}

export function methodOf(name: EndpointName): Method {
  return name.slice(0, name.indexOf(' ')) as Method;
}
