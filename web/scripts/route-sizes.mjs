// Prints the script each route loads before its first screen beside the budget (sign-in
// 300 KiB, any route 800 KiB): the scripts its exported HTML names (the shared app chunks, the
// page's own and the chunks of what the page renders through a dynamic import at export time),
// sizes as exported, uncompressed: that is what the web view parses. Scripts a page loads after
// its first screen (dynamic imports without server rendering, workers) are not counted.
// It reports and does not fail the export: the shared part alone (React, the router, the app
// component) is still over the sign-in budget.
import fs from 'node:fs';
import path from 'node:path';

const web = path.resolve(new URL('..', import.meta.url).pathname);
const out = path.resolve(process.argv[2] ?? path.join(web, 'out'));
const budget = { '/sign_in': 300, any: 800 };

/** The routes' HTML files of an export: route → file. */
function pages(dir, route = '') {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    if (entry.name === '_next' || entry.name.startsWith('.')) continue;
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) found.push(...pages(full, `${route}/${entry.name}`));
    else if (entry.name === 'index.html') found.push([route || '/', full]);
  }
  return found;
}

/** The script files an HTML page loads (modules only: the legacy polyfills are skipped by the web view). */
function scriptsOf(html) {
  const files = new Set();
  for (const tag of html.match(/<script\b[^>]*>/g) ?? []) {
    if (/\snomodule\b/.test(tag)) continue;
    const src = /\ssrc="([^"]+)"/.exec(tag)?.[1];
    if (src?.startsWith('/_next/')) files.add(src.slice('/'.length));
  }
  return [...files];
}

const sizes = new Map();
const size = (file) => {
  if (!sizes.has(file)) sizes.set(file, fs.statSync(path.join(out, file)).size);
  return sizes.get(file);
};

const rows = pages(out)
  .map(([route, file]) => {
    const html = fs.readFileSync(file, 'utf8');
    // static pages of public/ are not routes of the interface
    if (!html.includes('__NEXT_DATA__')) return null;
    const scripts = scriptsOf(html);
    const kib = scripts.reduce((sum, f) => sum + size(f), 0) / 1024;
    const limit = budget[route] ?? budget.any;
    return { route, kib, limit, over: kib > limit };
  })
  .filter(Boolean)
  .sort((a, b) => a.kib - b.kib);

const width = Math.max(...rows.map((r) => r.route.length));
for (const r of rows) console.log(`first load ${r.route.padEnd(width)} ${r.kib.toFixed(0).padStart(5)} KiB${r.over ? `  over the budget of ${r.limit} KiB` : ''}`);
const kibs = rows.map((r) => r.kib);
const median = kibs.length ? kibs[Math.floor((kibs.length - 1) / 2)] : 0;
const over = rows.filter((r) => r.over);
const signIn = rows.find((r) => r.route === '/sign_in');
console.log(
  `first load: ${rows.length} routes, median ${median.toFixed(0)} KiB, largest ${rows.at(-1)?.kib.toFixed(0)} KiB (${rows.at(-1)?.route}), ` +
    `sign-in ${signIn ? signIn.kib.toFixed(0) : '?'} KiB; ${over.length} over the budget (sign-in ${budget['/sign_in']} KiB, any route ${budget.any} KiB)`,
);
