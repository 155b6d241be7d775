// The policy the shell sends with every page, before its nonces and hashes are added.
// Keep in step with the shell's configured policy.
const appScheme = { bare: 'tamsket:', origin: 'tamsket://localhost', http: 'http://tamsket.localhost' };
const assetForms = ['asset:', 'http://asset.localhost'];
const labForms = ['ovxlab:', 'http://ovxlab.localhost'];
const hosts = {
  scriptCdn: 'https://cdn.tamsket.com',
  videoSite: 'https://video.tamsket.com',
  videoStatic: 'https://static.video.tamsket.com',
  videoThumbs: 'https://thumbs.video.tamsket.com',
  videoEmbed: 'https://embed.video.tamsket.com',
  videoDomain: 'https://tamsket-video.com',
  checkout: 'https://checkout.tamsket.com',
  site: 'https://platform.tamsket.com',
};

export const baseDirectives = [
  ['default-src', ["'self'", "'unsafe-inline'", "'unsafe-eval'", 'https:', 'http:', appScheme.bare, appScheme.origin, appScheme.http, 'data:', 'blob:', 'ws:', 'wss:', ...assetForms]],
  ['script-src', ["'self'", "'unsafe-inline'", "'unsafe-eval'", hosts.scriptCdn, hosts.videoSite, hosts.videoStatic, hosts.checkout, appScheme.http, appScheme.origin]],
  ['script-src-elem', ["'self'", "'unsafe-inline'", 'blob:', hosts.scriptCdn, hosts.site, hosts.videoSite, hosts.videoStatic, hosts.checkout, appScheme.http, appScheme.origin]],
  ['style-src', ["'self'", "'unsafe-inline'", 'https:', 'http:', appScheme.http, appScheme.origin, 'data:', 'blob:']],
  ['style-src-elem', ["'self'", "'unsafe-inline'", 'https:', 'http:', appScheme.http, appScheme.origin, 'data:', 'blob:']],
  ['worker-src', ["'self'", 'blob:', hosts.scriptCdn]],
  ['img-src', ["'self'", 'https:', 'http:', appScheme.bare, appScheme.origin, appScheme.http, 'data:', 'blob:', ...assetForms, hosts.videoThumbs]],
  ['media-src', ["'self'", 'https:', 'http:', appScheme.bare, appScheme.origin, appScheme.http, 'data:', 'blob:', ...assetForms]],
  ['font-src', ["'self'", 'data:', appScheme.http, appScheme.origin, 'https:', 'http:']],
  ['frame-src', ["'self'", appScheme.bare, appScheme.origin, appScheme.http, ...labForms, hosts.site, hosts.videoSite, hosts.videoEmbed, hosts.videoDomain]],
  ['connect-src', ["'self'", 'blob:', 'https:', 'http:', 'ws:', 'wss:']],
];

/** The served policy: script nonces and hashes go to script-src, style nonces to style-src. */
export function buildPolicy({ scriptNonces = [], styleNonces = [], hashes = [] } = {}) {
  return baseDirectives
    .map(([name, sources]) => {
      let all = sources;
      if (name === 'script-src') all = [...sources, ...scriptNonces.map((n) => `'nonce-${n}'`), ...hashes];
      if (name === 'style-src') all = [...sources, ...styleNonces.map((n) => `'nonce-${n}'`)];
      return `${name} ${all.join(' ')};`;
    })
    .join(' ');
}
