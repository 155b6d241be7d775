// Copies files from installed packages into public/, so the export serves them from its own origin.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

/** Copies `file` (relative to package `pkg`) to public/`target`, only when it changed. */
export function copyIntoPublic(pkg, file, target) {
  const source = path.join(web, 'node_modules', pkg, file);
  const dest = path.join(web, 'public', target);
  const data = fs.readFileSync(source);
  if (!fs.existsSync(dest) || Buffer.compare(fs.readFileSync(dest), data) !== 0) {
    fs.mkdirSync(path.dirname(dest), { recursive: true });
    fs.writeFileSync(dest, data);
  }
}
