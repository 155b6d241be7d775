// Fails when the release export carries a loopback address (a test build's server, say).
import fs from 'node:fs';
import path from 'node:path';

const root = path.resolve(process.argv[2] ?? 'out');
const forbidden = [/127\.0\.0\.1/, /\blocalhost:\d+/, /\[::1\]/];
const hits = [];
const walk = (dir) => {
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) walk(full);
    else if (/\.(html|js|mjs|json|css|txt)$/.test(e.name)) {
      const text = fs.readFileSync(full, 'utf8');
      for (const re of forbidden) if (re.test(text)) hits.push(`${path.relative(root, full)}: ${re}`);
    }
  }
};
if (!fs.existsSync(path.join(root, 'index.html'))) {
  console.error(`${root} holds no export (index.html missing)`);
  process.exit(1);
}
walk(root);

// Every route of the route table has its page in the export.
const table = fs.readFileSync(new URL('../src/lib/routing/routes.ts', import.meta.url), 'utf8');
const block = table.split('export const routes')[1].split('\n};')[0];
const routes = [...block.matchAll(/^  '(\/[^']*)':/gm)].map((m) => m[1]);
const missing = routes.filter((r) => !fs.existsSync(path.join(root, r === '/' ? 'index.html' : `${r.slice(1)}/index.html`)));
if (missing.length) {
  console.error(`routes without a page in the export:\n${missing.join('\n')}`);
  process.exit(1);
}
console.log(`release export ${root}: all ${routes.length} routes of the table present`);

if (hits.length) {
  console.error(`release export carries loopback addresses:\n${hits.join('\n')}`);
  process.exit(1);
}
console.log(`release export ${root}: no loopback address`);
