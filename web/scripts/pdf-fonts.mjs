// Copies the fonts every PDF of the interface writes its text in into public/fonts/pdf, with
// their licence: Noto Sans (Latin, Greek, Cyrillic, ₹) and Noto Sans Devanagari, each regular
// and bold, from Debian's fonts-noto-core (scripts/setup installs it). The pages of résumés
// and reports draw with the same files.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const noto = '/usr/share/fonts/truetype/noto';
export const pdfFontFiles = ['NotoSans-Regular.ttf', 'NotoSans-Bold.ttf', 'NotoSansDevanagari-Regular.ttf', 'NotoSansDevanagari-Bold.ttf'];

function copy(source, target) {
  if (!fs.existsSync(source)) throw new Error(`${source} is missing: scripts/setup installs fonts-noto-core`);
  const dest = path.join(web, 'public/fonts/pdf', target);
  const data = fs.readFileSync(source);
  if (!fs.existsSync(dest) || Buffer.compare(fs.readFileSync(dest), data) !== 0) {
    fs.mkdirSync(path.dirname(dest), { recursive: true });
    fs.writeFileSync(dest, data);
  }
}

for (const file of pdfFontFiles) copy(path.join(noto, file), file);
copy('/usr/share/doc/fonts-noto-core/copyright', 'COPYRIGHT');
