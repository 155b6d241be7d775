// @vitest-environment node
import { describe, expect, it, beforeAll, afterAll } from 'vitest';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import crypto from 'node:crypto';
import { lookup, percentDecode, preparePage, startStaticServer, hashSource } from '../static-server.mjs';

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
