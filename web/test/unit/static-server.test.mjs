// @vitest-environment node
import { describe, expect, it, beforeAll, afterAll } from 'vitest';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import crypto from 'node:crypto';
import { lookup, percentDecode, preparePage, startStaticServer, hashSource } from '../static-server.mjs';
import { settingsText, testSettings } from '../../scripts/export-settings.mjs';

const files = new Set(['/index.html', '/app/index.html', '/404.html', '/assets/pdf/My Brochure.pdf', '/_next/static/chunks/main.js']);

describe('lookup', () => {
  it.each([
    ['/', '/index.html'],
    ['', '/index.html'],
    ['/app', '/app/index.html'],
    ['/app/', '/app/index.html'],
    ['/404', '/404.html'],
    ['/assets/pdf/My%20Brochure.pdf', '/assets/pdf/My Brochure.pdf'],
    ['/no/such/thing', '/index.html'],
    ['/_next/static/chunks/main.js', '/_next/static/chunks/main.js'],
  ])('%s -> %s', (request, key) => {
    expect(lookup(files, request).key).toBe(key);
  });

  it('answers nothing when even index.html is missing', () => {
    expect(lookup(new Set(['/a.txt']), '/b')).toEqual({ key: null, path: 'b' });
  });

  it('decodes invalid percent sequences to replacement characters', () => {
    expect(percentDecode('a%FFb%2')).toBe('a\uFFFDb%2');
    expect(percentDecode('%C3%A9')).toBe('é');
  });
});

describe('page preparation', () => {
  it('hashes every script element and nonces remote scripts and styles', () => {
    const page = preparePage('<script src="/a.js"></script><script>x()</script><script src="https://pay.example/c.js"></script><style>p{}</style>');
    expect(page.pageHashes).toEqual([hashSource(''), hashSource('x()'), hashSource('')]);
    expect(page.scriptNonces).toHaveLength(1);
    expect(page.styleNonces).toHaveLength(1);
    expect(page.html).toContain(`<script nonce="${page.scriptNonces[0]}" src="https://pay.example/c.js">`);
    expect(page.html).toContain(`<style nonce="${page.styleNonces[0]}">`);
  });
});

describe('server', () => {
  let dir;
  let server;
  beforeAll(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'static-'));
    fs.mkdirSync(path.join(dir, 'app'));
    fs.mkdirSync(path.join(dir, 'js'));
    fs.writeFileSync(path.join(dir, 'index.html'), '<script src="/js/m.js"></script>');
    fs.writeFileSync(path.join(dir, 'app/index.html'), '<p>app</p><script src="https://checkout.example/x.js"></script>');
    fs.writeFileSync(path.join(dir, 'js/m.js'), 'console.log(1)');
    server = await startStaticServer({ root: dir });
  });
  afterAll(async () => {
    await server.close();
    fs.rmSync(dir, { recursive: true });
  });

  it('sends the policy with global and page hashes on pages only', async () => {
    const js = await fetch(`${server.url}/js/m.js`);
    expect(js.headers.get('content-security-policy')).toBeNull();
    expect(js.headers.get('content-type')).toBe('text/javascript');
    const page = await fetch(`${server.url}/app/`);
    const policy = page.headers.get('content-security-policy');
    const body = await page.text();
    const nonce = /nonce="(\d+)"/.exec(body)[1];
    const scriptSrc = policy.split(';').find((d) => d.trim().startsWith('script-src '));
    expect(scriptSrc).toContain(`'nonce-${nonce}'`);
    const digest = crypto.createHash('sha256').update('console.log(1)').digest('base64');
    expect(scriptSrc).toContain(`'sha256-${digest}'`);
  });

  it('falls back to index.html for unknown paths with status 200', async () => {
    const res = await fetch(`${server.url}/missing/page`);
    expect(res.status).toBe(200);
    expect(await res.text()).toContain('/js/m.js');
    expect(res.headers.get('content-security-policy')).toContain('script-src');
  });
});

describe('server with the settings text swapped', () => {
  const built = settingsText(testSettings(40001));
  const running = settingsText(testSettings(51234));
  const script = `let s=JSON.parse('${built}').NEXT_PUBLIC_BASE_URL;`;
  const inline = `self.__s=JSON.parse(${JSON.stringify(built)});`;
  let dir;
  beforeAll(() => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'static-'));
    fs.mkdirSync(path.join(dir, 'js'));
    fs.writeFileSync(path.join(dir, 'index.html'), `<script src="/js/app.js"></script><script>${inline}</script>`);
    fs.writeFileSync(path.join(dir, 'js/app.js'), script);
    fs.writeFileSync(path.join(dir, 'js/other.js'), 'console.log(2)');
  });
  afterAll(() => fs.rmSync(dir, { recursive: true }));

  const scriptSrc = (res) => res.headers.get('content-security-policy').split(';').find((d) => d.trim().startsWith('script-src '));

  it('serves the text pointing at the running server, hashed as served, the files on disk untouched', async () => {
    const server = await startStaticServer({ root: dir, settings: { from: built, to: running } });
    try {
      const js = await (await fetch(`${server.url}/js/app.js`)).text();
      expect(js).toBe(`let s=JSON.parse('${running}').NEXT_PUBLIC_BASE_URL;`);
      expect(await (await fetch(`${server.url}/js/other.js`)).text()).toBe('console.log(2)');
      const page = await fetch(`${server.url}/`);
      const body = await page.text();
      const served = `self.__s=JSON.parse(${JSON.stringify(running)});`;
      expect(body).toContain(served);
      const policy = scriptSrc(page);
      for (const bytes of [js, served, 'console.log(2)']) expect(policy).toContain(hashSource(bytes));
      for (const bytes of [script, inline]) expect(policy).not.toContain(hashSource(bytes));
      expect(fs.readFileSync(path.join(dir, 'js/app.js'), 'utf8')).toBe(script);
    } finally {
      await server.close();
    }
  });

  it('without a swap serves the files as they are', async () => {
    const server = await startStaticServer({ root: dir });
    try {
      expect(await (await fetch(`${server.url}/js/app.js`)).text()).toBe(script);
      expect(scriptSrc(await fetch(`${server.url}/`))).toContain(hashSource(script));
    } finally {
      await server.close();
    }
  });

  it('refuses to start when the export does not carry the text', async () => {
    await expect(startStaticServer({ root: dir, settings: { from: settingsText(testSettings(40002)), to: running } })).rejects.toThrow(
      'does not carry the settings text to swap',
    );
  });
});
