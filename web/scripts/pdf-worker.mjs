// Copies the PDF renderer's worker into public/pdfjs, so the export serves it from its own origin.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(web, 'package.json'));
const source = path.join(path.dirname(require.resolve('pdfjs-dist/package.json')), 'build', 'pdf.worker.min.mjs');
const target = path.join(web, 'public', 'pdfjs', 'pdf.worker.min.mjs');
const data = fs.readFileSync(source);
if (!fs.existsSync(target) || Buffer.compare(fs.readFileSync(target), data) !== 0) {
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, data);
}
