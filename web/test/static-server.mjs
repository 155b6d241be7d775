// Serves an export folder the way the shell serves its asset store: the same lookup with its
// fallbacks, fresh nonces per page and the policy header with the script hashes. `settings`
// serves the export's settings text `from` as `to` (the test export pointed at a fake server
// started on a port of its own), as scripts/build-test.mjs --from-release writes it.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import { buildPolicy } from './csp.mjs';
import { literalForms, swapSettings, textFile } from '../scripts/export-settings.mjs';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png', '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg', '.gif': 'image/gif', '.webp': 'image/webp', '.ico': 'image/x-icon',
  '.woff': 'font/woff', '.woff2': 'font/woff2', '.ttf': 'font/ttf', '.wasm': 'application/wasm',
  '.txt': 'text/plain', '.xml': 'application/xml', '.pdf': 'application/pdf', '.mp4': 'video/mp4',
};

export const hashSource = (bytes) =>
  `'sha256-${crypto.createHash('sha256').update(bytes).digest('base64')}'`;

function walk(root, rel = '', out = []) {
  for (const entry of fs.readdirSync(path.join(root, rel), { withFileTypes: true })) {
    const name = rel ? `${rel}/${entry.name}` : entry.name;
    if (entry.isDirectory()) walk(root, name, out);
    else if (entry.isFile()) out.push(name);
  }
  return out;
}

const scriptElement = /<script\b([^>]*)>([\s\S]*?)<\/script>/gi;
const styleOpen = /<style\b([^>]*)>/gi;

/** Page nonces and hashes, as the packer and the shell produce them together. */
export function preparePage(html) {
  const scriptNonces = [];
  const styleNonces = [];
  const pageHashes = [];
  const nonce = () => crypto.randomBytes(8).readBigUInt64BE().toString();
  let out = html.replace(scriptElement, (whole, attrs, body) => {
    pageHashes.push(hashSource(Buffer.from(body, 'utf8')));
    const src = /\bsrc\s*=\s*["']?([^"'\s>]*)/i.exec(attrs);
    if (src && src[1].startsWith('http')) {
      const n = nonce();
      scriptNonces.push(n);
      return `<script nonce="${n}"${attrs}>${body}</script>`;
    }
    return whole;
  });
  out = out.replace(styleOpen, (whole, attrs) => {
    const n = nonce();
    styleNonces.push(n);
    return `<style nonce="${n}"${attrs}>`;
  });
  return { html: out, scriptNonces, styleNonces, pageHashes };
}

/** Percent-decoding as UTF-8; invalid sequences become U+FFFD. */
export function percentDecode(text) {
  const bytes = [];
  const raw = Buffer.from(text, 'utf8');
  for (let i = 0; i < raw.length; i++) {
    const hex = raw.subarray(i + 1, i + 3).toString('latin1');
    if (raw[i] === 0x25 && /^[0-9a-fA-F]{2}$/.test(hex)) {
      bytes.push(parseInt(hex, 16));
      i += 2;
    } else bytes.push(raw[i]);
  }
  return new TextDecoder('utf-8').decode(Uint8Array.from(bytes));
}

/** The shell's lookup: exact key, then key.html, then key/index.html, then /index.html. */
export function lookup(files, requestPath) {
  let p = requestPath.endsWith('/') ? requestPath.slice(0, -1) : requestPath;
  p = percentDecode(p);
  p = p === '' ? 'index.html' : p.replace(/^\//, '');
  for (const key of [`/${p}`, `/${p}.html`, `/${p}/index.html`, '/index.html']) {
    if (files.has(key)) return { key, path: p };
  }
  return { key: null, path: p };
}

/**
 * One read of the files that need one at start: the scripts, for the policy's hashes, and with
 * `settings` the text files, for the settings text. Answers the hashes of the bytes served and
 * the files whose bytes differ from the folder's (name -> bytes with the text swapped).
 */
function readAtStart(root, names, settings) {
  const swapped = new Map();
  const hashes = [];
  const forms = settings ? literalForms(settings.from) : [];
  for (const name of names) {
    const script = name.endsWith('.js') || name.endsWith('.mjs');
    const carries = settings && textFile.test(name);
    if (!script && !carries) continue;
    let bytes = fs.readFileSync(path.join(root, name));
    // most files do not carry it: no text decoded for them
    if (carries && forms.some((f) => bytes.includes(f))) {
      const { content, count } = swapSettings(bytes.toString('utf8'), settings.from, settings.to);
      if (count) {
        bytes = Buffer.from(content, 'utf8');
        swapped.set(name, bytes);
      }
    }
    if (script) hashes.push(hashSource(bytes));
  }
  if (settings && !swapped.size) throw new Error(`${root} does not carry the settings text to swap`);
  return { hashes, swapped };
}

export async function startStaticServer({ root, host = '127.0.0.1', port = 0, appOrigin = 'tamsket://localhost', settings = null }) {
  const names = walk(root);
  const files = new Set(names.map((n) => `/${n}`));
  const { hashes: globalHashes, swapped } = readAtStart(root, names, settings);
  const bytesOf = (name) => swapped.get(name) ?? fs.readFileSync(path.join(root, name));
  const requests = [];

  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    requests.push(url.pathname);
    const { key, path: decoded } = lookup(files, url.pathname);
    if (!key) {
      res.writeHead(500, { 'Content-Type': 'text/plain' });
      res.end(`asset not found: ${decoded}`);
      return;
    }
    const bytes = bytesOf(key.slice(1));
    const headers = {
      'Content-Type': types[path.extname(key).toLowerCase()] ?? 'application/octet-stream',
      'Access-Control-Allow-Origin': appOrigin,
      'Cache-Control': 'no-store',
    };
    if (key.endsWith('.html')) {
      const page = preparePage(bytes.toString('utf8'));
      headers['Content-Type'] = 'text/html';
      headers['Content-Security-Policy'] = buildPolicy({
        scriptNonces: page.scriptNonces,
        styleNonces: page.styleNonces,
        hashes: [...globalHashes, ...page.pageHashes],
      });
      res.writeHead(200, headers);
      res.end(page.html);
      return;
    }
    res.writeHead(200, headers);
    res.end(bytes);
  });

  await new Promise((resolve) => server.listen(port, host, resolve));
  const { port: bound } = server.address();
  return {
    url: `http://${host}:${bound}`,
    requests,
    close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(resolve); }),
  };
}

// Run directly: node test/static-server.mjs DIR [PORT]
if (import.meta.url === `file://${process.argv[1]}`) {
  const root = path.resolve(process.argv[2] ?? 'out');
  const s = await startStaticServer({ root, port: Number(process.argv[3] ?? 0) });
  console.log(`serving ${root} at ${s.url}`);
}
