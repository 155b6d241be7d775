// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';

const saved = process.env.NEXT_PUBLIC_BASE_URL;
afterEach(() => {
  process.env.NEXT_PUBLIC_BASE_URL = saved;
  vi.resetModules();
});

describe('build settings', () => {
  it('a build without the API base stops with the setting named', async () => {
    delete process.env.NEXT_PUBLIC_BASE_URL;
    await expect(import('../../next.config.mjs?missing')).rejects.toThrow(
      '❌ NEXT_PUBLIC_BASE_URL must be set in production! Check your .env.production file.',
    );
  });

  it('exports statically with trailing slashes', async () => {
    const { default: config } = await import('../../next.config.mjs?present');
    expect(config).toMatchObject({ output: 'export', trailingSlash: true });
  });

  it.each([
    ['https://p.example/api/v1', 'https://p.example/api/v1', 'https://p.example', 'https://p.example/sapi/v1'],
    ['https://p.example/api/v1/', 'https://p.example/api/v1', 'https://p.example', 'https://p.example/sapi/v1'],
    ['http://127.0.0.1:9/api/v1', 'http://127.0.0.1:9/api/v1', 'http://127.0.0.1:9', 'http://127.0.0.1:9/sapi/v1'],
  ])('base %s gives api, site and sapi', async (base, api, site, sapi) => {
    process.env.NEXT_PUBLIC_BASE_URL = base;
    const c = await import('../../src/lib/config');
    expect([c.apiBase, c.siteOrigin, c.sapiBase]).toEqual([api, site, sapi]);
  });
});
