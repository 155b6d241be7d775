// The lab suites' lab files: an https server on loopback with a certificate made for the run,
// from which the program's own lab store (in the page's harness, trusting that certificate)
// downloads the packages the fake server hands out. A test can hold a lab's second file back to
// see the download half way.
import crypto from 'node:crypto';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { cutOffServer, openPage } from '../harness.mjs';
import { downloadableLabs } from '../../fake-server/labs.mjs';

/** Labs downloaded in two files of these sizes (bytes); every other lab is one small page. */
const twoFiles = { 101: [250_000, 750_000], 102: [1_016_000, 1_524_000] };
const heldFile = 'assets/data.bin';

/** The files of a lab's package: its entry page, and for the labs above a second, larger file. */
function filesOf(lab) {
  const entry = lab.entry ?? 'index.html';
  const page = `<!doctype html><title>${lab.name}</title>`;
  const sizes = twoFiles[lab.id];
  if (!sizes) return [{ path: entry, body: Buffer.from(page) }];
  return [
    { path: entry, body: Buffer.concat([Buffer.from(page), Buffer.alloc(sizes[0] - page.length, 0x20)]) },
    { path: heldFile, body: Buffer.alloc(sizes[1], 7) },
  ];
}

/**
 * Starts the file server; `packageOf(lab)` is the lab's package with addresses on it, `hold(id)`
 * keeps the lab's second file back until `release(id)`. Installs the fake server's package route.
 */
export async function startLabFiles(fake) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tamsket-lab-files-'));
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-keyout', key, '-out', cert, '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-addext', 'basicConstraints=critical,CA:TRUE',
  ], { stdio: 'ignore' });
  const bodies = new Map();
  const holds = new Map();
  const server = https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) }, async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'https://x').pathname);
    const body = bodies.get(name);
    if (!body) {
      res.writeHead(404).end();
      return;
    }
    const hold = holds.get(name);
    if (hold) await hold.promise;
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `https://127.0.0.1:${server.address().port}`;

  const packageOf = (lab) => {
    const files = filesOf(lab);
    for (const f of files) bodies.set(`/${lab.id}/${f.path}`, f.body);
    return {
      lab_id: lab.id,
      name: lab.name,
      issued_at: '2024-06-01T00:00:00.000Z',
      updated_at: lab.updated_at ?? '2024-06-01T00:00:00.000Z',
      entry: files[0].path,
      files: files.map((f) => ({
        path: f.path,
        size: f.body.length,
        md5: crypto.createHash('md5').update(f.body).digest('hex'),
        url: `${origin}/${lab.id}/${f.path.split('/').map(encodeURIComponent).join('/')}`,
      })),
    };
  };
  const labs = downloadableLabs();
  fake.route('GET /api/v1/labs/:id/duzivev', (req, body, params) => {
    if (!/^Bearer \S+$/.test(req.headers.authorization ?? '')) return { status: 401, body: { message: 'Unauthorized' } };
    const lab = labs.find((l) => String(l.id) === params.id && l.is_downloadable);
    return lab ? { status: 200, body: { status: 'success', data: packageOf(lab) } } : { status: 404, body: { status: 'error', message: 'No such lab' } };
  });
  const release = (id) => {
    const name = `/${id}/${heldFile}`;
    holds.get(name)?.release();
    holds.delete(name);
  };
  return {
    origin,
    ca: cert,
    packageOf,
    hold(id) {
      let done;
      const promise = new Promise((r) => (done = r));
      holds.set(`/${id}/${heldFile}`, { promise, release: done });
    },
    release,
    async close() {
      for (const h of holds.values()) h.release();
      holds.clear();
      server.closeAllConnections?.();
      await new Promise((r) => server.close(r));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

/**
 * A page whose bridge runs the program's lab store, with `installed` labs ({id, name, entry?})
 * downloaded into it before the page opens; `offline` opens it cut off from the platform.
 */
export async function openWithLabStore(env, files, path, { installed = [], role = 3, offline = false } = {}) {
  const p = await openPage(env, { role, bridge: { labCa: files.ca } });
  for (const lab of installed) await p.bridge.harness.call('duzivev_lab_download', { package: files.packageOf(lab) });
  if (offline) await cutOffServer(env, p.context);
  await p.page.goto(p.url(path));
  await p.page.waitForURL((u) => u.pathname === path, { timeout: 15_000 });
  return p;
}

/** Waits until `fn()` is true (node side), polling. */
export async function until(fn, what, timeout = 20_000) {
  const end = Date.now() + timeout;
  while (!(await fn())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}
