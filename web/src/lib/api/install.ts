// Interceptors of both clients, installed once when the interface loads. Request interceptors
// run last-added first: on the default client the authorisation fixer sees a request before the
// cache layer; on the authorised client the cache layer sees it before the token goes on.
import { installCacheLayer } from '@/lib/cache/cacheLayer';
import { authorisedHttpClient, httpClient, installAuthorizationFixer } from './clients';

let done = false;

export function installInterceptors(): void {
  if (done) return;
  done = true;
  console.log('[App Init] Installing axios interceptors at module level...');
  installCacheLayer(httpClient);
  installCacheLayer(authorisedHttpClient);
  installAuthorizationFixer();
  console.log('[App Init] ✅ Axios interceptors installed');
}
