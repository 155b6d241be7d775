// Lays out public/webdev/lib before each build: the scripts the web lab's demo project loads,
// taken from their npm packages so the demo works offline.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(web, 'package.json'));
const out = path.join(web, 'public', 'webdev', 'lib');
const files = { 'confetti.browser.js': path.join(path.dirname(require.resolve('canvas-confetti/package.json')), 'dist', 'confetti.browser.js') };

for (const [name, source] of Object.entries(files)) {
  const target = path.join(out, name);
  const data = fs.readFileSync(source);
  if (fs.existsSync(target) && Buffer.compare(fs.readFileSync(target), data) === 0) continue;
  fs.mkdirSync(out, { recursive: true });
  fs.writeFileSync(target, data);
}
