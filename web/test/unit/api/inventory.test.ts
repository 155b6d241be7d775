// @vitest-environment node
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startFakeServer } from '../../fake-server/server.mjs';
import { apiUrl, methodOf, type EndpointName } from '@/lib/api/inventory';
import { inventory } from '@/lib/api/endpoints';
import { rewriteToSecondary } from '@/lib/cache/key';

const api = 'https://api.example.test/api/v1';
const listed = new Set(Object.keys(inventory));
// Fetched by the native side (the offline test list), never by the pages.
const nativeCalls = new Set(['GET /sapi/v1/sync/test']);
// The site's video player page, which lessons load in a frame (and ask once whether it answers).
const sitePages = new Set(['GET /proxxy/', 'HEAD /proxxy/']);
// Files of the platform's storage that its records name by full address (the 3D models').
const storedFiles = new Set(['GET /models/:file']);
const listedPaths = new Set(Object.keys(inventory).map((k) => k.slice(k.indexOf(' ') + 1)));

/** A server or page path ("/api/v1/...", "/sapi/v1/...") as the inventory writes it, or why it cannot be. */
function asListed(serverPath: string): string {
  if (serverPath === '/sapi/v1/sync/attempts') return '{site}/sapi/v1/sync/attempts';
  if (serverPath.startsWith('/api/v1/')) return serverPath.slice('/api/v1'.length);
  if (serverPath.startsWith('/sapi/v1/')) {
    const rest = serverPath.slice('/sapi/v1'.length);
    // only the families the cache layer moves are answered under the secondary base
    const moved = rewriteToSecondary(`${api}${rest.replace(/\{\}/g, 'x')}`, api, 'https://api.example.test/sapi/v1');
    return moved.includes('/sapi/v1/') ? rest : `not a moved family: ${serverPath}`;
  }
  return `outside the API: ${serverPath}`;
}

describe('API inventory', () => {
  it('builds addresses with URI-encoded segments, under the site origin for the sync path', () => {
    expect(apiUrl('GET /employee/certificate/{}', 601)).toBe(`${api}/employee/certificate/601`);
    expect(apiUrl('DELETE /code/playlists/{}/questions/{}', 'a/b', 7)).toBe(`${api}/code/playlists/a%2Fb/questions/7`);
    expect(apiUrl('POST {site}/sapi/v1/sync/attempts')).toBe('https://api.example.test/sapi/v1/sync/attempts');
    expect(() => (apiUrl as (n: string, ...s: unknown[]) => string)('GET /user/{}')).toThrow('a path segment is missing');
    expect(() => (apiUrl as (n: string, ...s: unknown[]) => string)('GET /health', 1)).toThrow('too many path segments');
    expect(methodOf('PATCH /company/rounds/')).toBe('PATCH');
    // two different calls, with and without the slash
    expect(listed.has('PATCH /company/rounds') && listed.has('PATCH /company/rounds/')).toBe(true);
  });

  it('every entry is a method and a path', () => {
    for (const name of Object.keys(inventory) as EndpointName[]) {
      expect(name, name).toMatch(/^(GET|POST|PUT|PATCH|DELETE) (\/|\{site\}\/)\S*$/);
    }
  });

  describe('the fake platform server answers only listed calls', () => {
    let server: Awaited<ReturnType<typeof startFakeServer>>;
    beforeAll(async () => {
      server = await startFakeServer();
    });
    afterAll(() => server.close());

    it('each of its routes is in the inventory', () => {
      const keys: string[] = server.routeKeys();
      expect(keys.length).toBeGreaterThan(0);
      const unlisted = keys
        .filter((k) => !nativeCalls.has(k) && !sitePages.has(k) && !storedFiles.has(k))
        .map((k) => {
          const [method, p] = k.split(' ');
          return `${method} ${asListed(p.replace(/:\w+/g, '{}'))}`;
        })
        .filter((k) => !listed.has(k));
      expect(unlisted).toEqual([]);
    });
  });

  it('every server address written in the interface\'s source is a listed path', () => {
    const root = path.resolve(__dirname, '../../../src');
    const files: string[] = [];
    const walk = (dir: string) => {
      for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
        const full = path.join(dir, e.name);
        if (e.isDirectory()) walk(full);
        else if (/\.(ts|tsx)$/.test(e.name) && !/\.test\.tsx?$/.test(e.name) && full !== path.join(root, 'lib/config.ts')) files.push(full);
      }
    };
    // the bases themselves are defined in the build settings
    walk(root);
    const prefixes: Record<string, string> = { apiBase: '/api/v1', sapiBase: '/sapi/v1', siteOrigin: '' };
    const found: string[] = [];
    for (const file of files) {
      const text = fs.readFileSync(file, 'utf8');
      for (const m of text.matchAll(/\$\{(apiBase|sapiBase|siteOrigin)\}(\/[^`?]*)/g)) {
        const written = `${prefixes[m[1]]}${m[2].replace(/\$\{[^}]*\}/g, '{}')}`;
        const as = asListed(written);
        if (!listedPaths.has(as)) found.push(`${path.relative(root, file)}: ${written}`);
      }
    }
    expect(found).toEqual([]);
  });
});
