// PDFs of the font set in unit tests: the carried fonts as the export serves them, and the text
// of a PDF as pdftotext reads it.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const publicDir = path.resolve(__dirname, '../../../public');

/** fetch for the carried fonts, from public/ (scripts/pdf-fonts.mjs lays them out). */
export const servedFonts = (async (url: string) => new Response(fs.readFileSync(path.join(publicDir, url)))) as unknown as typeof fetch;

/** The PDF's text, laid out as on the page. */
export async function readBack(blob: Blob): Promise<string> {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdf-text-'));
  const file = path.join(dir, 'a.pdf');
  try {
    fs.writeFileSync(file, Buffer.from(await blob.arrayBuffer()));
    return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
