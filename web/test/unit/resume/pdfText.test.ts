// The résumé PDF's invisible text: what a reader's search finds, read back with PDF.js.
import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { jsPDF } from 'jspdf';
import { embedTextLayerFont, textLayerFont, writableText } from '@/features/resume/pdf';

// the font as the build lays it out in public/pdfjs
const fontFile = path.resolve(__dirname, '../../../node_modules/pdfjs-dist/standard_fonts/LiberationSans-Regular.ttf');
const servedFont: typeof fetch = async (url) => {
  expect(url).toBe(textLayerFont.url);
  return new Response(fs.readFileSync(fontFile));
};

async function textOf(pdf: jsPDF): Promise<string[]> {
  const pdfjs = await import('pdfjs-dist/legacy/build/pdf.mjs');
  const doc = await pdfjs.getDocument({ data: new Uint8Array(pdf.output('arraybuffer')), isEvalSupported: false, verbosity: 0 }).promise;
  const content = await (await doc.getPage(1)).getTextContent();
  await doc.destroy();
  return content.items.map((item) => ('str' in item ? item.str : ''));
}

function invisibleLines(pdf: jsPDF, lines: string[], writes: ((c: string) => boolean) | null) {
  lines.forEach((line, i) => pdf.text(writableText(line, writes ?? undefined), 20, 40 + 20 * i, { renderingMode: 'invisible' }));
}

describe('the text layer', () => {
  it('embeds a Unicode font, so "Śarmā" is found; what the font lacks stays a "?" and spares the rest of the line', async () => {
    const pdf = new jsPDF({ unit: 'px', format: [600, 800], hotfixes: ['px_scaling'], compress: true });
    const writes = await embedTextLayerFont(pdf, servedFont);
    expect(writes).not.toBeNull();
    pdf.setFontSize(12);
    invisibleLines(pdf, ['Priya Śarmā', 'Łódź · Ørsted · Ελένη · Наталья', '漢字 Śarmā', 'Built 3 quiz screens'], writes);
    expect(await textOf(pdf)).toEqual(['Priya Śarmā', 'Łódź · Ørsted · Ελένη · Наталья', '?? Śarmā', 'Built 3 quiz screens']);
  });

  it('without the font the built-in one writes Latin-1', async () => {
    const pdf = new jsPDF({ unit: 'px', format: [600, 800], hotfixes: ['px_scaling'] });
    const writes = await embedTextLayerFont(pdf, async () => new Response('', { status: 404 }));
    expect(writes).toBeNull();
    invisibleLines(pdf, ['Café Śarmā'], writes);
    expect(await textOf(pdf)).toEqual(['Café ?arm?']);
  });
});
