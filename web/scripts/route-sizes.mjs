// Prints the script each route loads before its first screen (the shared app chunks plus the
// page's own, as the build manifest lists them; sizes as exported, uncompressed) beside the
// budget: sign-in 300 KiB, any route 800 KiB. It reports routes over the budget and does not
// fail the build: the shared chunks alone are over it still.
import fs from 'node:fs';
import path from 'node:path';

const web = path.resolve(new URL('..', import.meta.url).pathname);
const out = path.resolve(process.argv[2] ?? path.join(web, 'out'));
const manifest = JSON.parse(fs.readFileSync(path.join(web, '.next', 'build-manifest.json'), 'utf8'));
const budget = { '/sign_in': 300, any: 800 };

const size = (file) => fs.statSync(path.join(out, '_next', file)).size;
const shared = manifest.pages['/_app'] ?? [];
const rows = Object.entries(manifest.pages)
  .filter(([route]) => !route.startsWith('/_'))
  .map(([route, files]) => {
    const scripts = new Set([...shared, ...files].filter((f) => f.endsWith('.js')));
    let bytes = 0;
    for (const f of scripts) bytes += size(f);
    const kib = bytes / 1024;
    return { route, kib, over: kib > (budget[route] ?? budget.any) };
  })
  .sort((a, b) => a.kib - b.kib);

const width = Math.max(...rows.map((r) => r.route.length));
for (const r of rows) console.log(`first load ${r.route.padEnd(width)} ${r.kib.toFixed(0).padStart(5)} KiB${r.over ? '  over budget' : ''}`);
const kibs = rows.map((r) => r.kib);
const median = kibs.length ? kibs[Math.floor((kibs.length - 1) / 2)] : 0;
const over = rows.filter((r) => r.over);
const signIn = rows.find((r) => r.route === '/sign_in');
console.log(
  `first load: ${rows.length} routes, median ${median.toFixed(0)} KiB, sign-in ${signIn ? signIn.kib.toFixed(0) : '?'} KiB ` +
    `(budget ${budget['/sign_in']}), ${over.length} over the budget (sign-in ${budget['/sign_in']} KiB, any route ${budget.any} KiB); reported, not enforced`,
);
