// A résumé as a PDF made in the page: the template drawn off screen, captured, cut into pages.
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import type { jsPDF as Pdf } from 'jspdf';
import type { Resume, ResumeTemplate } from '@/features/resume';
import { bytesToBase64 } from '@/lib/base64';
import { ResumeDocument, lookOf, mmToPx } from './ResumeDocument';
import { fontsReady } from './fonts';

const scale = 2;

/**
 * Where pages end, in CSS pixels: a page ends before a block that would cross its foot, unless
 * that block alone is taller than a page.
 */
export function pageBreaks(blocks: { top: number; bottom: number }[], total: number, pageHeight: number, margin: number): number[] {
  const starts = [0];
  let start = 0;
  let room = pageHeight - margin;
  while (start + room < total) {
    let end = start + room;
    const crossing = blocks.find((b) => b.top < end && b.bottom > end && b.top > start);
    if (crossing) end = crossing.top;
    starts.push(end);
    start = end;
    room = pageHeight - 2 * margin;
  }
  return starts;
}

/** One line of text as the page lays it out, in CSS pixels from the top left of the résumé. */
export interface TextRun {
  text: string;
  x: number;
  /** The line's baseline. */
  y: number;
  width: number;
  fontSize: number;
}

// The PDF's built-in fonts write Latin-1 and these; any other character would garble the run.
const winAnsiExtras = new Set([...'€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ']);
const builtInWrites = (c: string) => c.charCodeAt(0) < 256 || winAnsiExtras.has(c);

/**
 * The text with characters the font cannot write replaced by "?": `writes` tells for the
 * embedded font, the built-in fonts' Latin-1 otherwise. A character without a glyph would garble
 * the rest of its run in a reader's search.
 */
export const writableText = (t: string, writes: (c: string) => boolean = builtInWrites): string =>
  [...t].map((c) => (writes(c) ? c : '?')).join('');

/**
 * The text layer's font, embedded so that names beyond Latin-1 ("Śarmā") are found by a reader's
 * search: Liberation Sans (Latin with its extensions, Greek, Cyrillic), laid out beside the PDF
 * renderer's worker at build time.
 */
export const textLayerFont = { url: '/pdfjs/LiberationSans-Regular.ttf', file: 'LiberationSans-Regular.ttf', name: 'ResumeText' };

/** Embeds the text layer's font and makes it current; tells which characters it writes, null when the built-in font stays. */
export async function embedTextLayerFont(pdf: Pdf, load: typeof fetch = fetch): Promise<((c: string) => boolean) | null> {
  try {
    const res = await load(textLayerFont.url);
    if (!res.ok) throw new Error(`status ${res.status}`);
    pdf.addFileToVFS(textLayerFont.file, bytesToBase64(new Uint8Array(await res.arrayBuffer())));
    pdf.addFont(textLayerFont.file, textLayerFont.name, 'normal');
    pdf.setFont(textLayerFont.name, 'normal');
    const font = pdf.getFont() as { metadata?: { characterToGlyph?: (code: number) => number } };
    const glyph = font.metadata?.characterToGlyph?.bind(font.metadata);
    if (!glyph) throw new Error('the font has no character map');
    return (c) => glyph(c.codePointAt(0) ?? 0) !== 0;
  } catch (e) {
    console.warn('[Resume] the text layer keeps the built-in font:', e);
    return null;
  }
}

/**
 * The résumé's visible text, one run per line of each text node, read from the laid-out page:
 * the PDF carries it as an invisible layer over the drawn page, so it can be selected, searched
 * and read by screening software.
 */
export function textRuns(page: HTMLElement): TextRun[] {
  const origin = page.getBoundingClientRect();
  const runs: TextRun[] = [];
  const walker = document.createTreeWalker(page, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    const parent = node.parentElement;
    if (!parent || !node.data.trim()) continue;
    const style = getComputedStyle(parent);
    if (style.visibility === 'hidden' || style.display === 'none') continue;
    const fontSize = parseFloat(style.fontSize) || 12;
    let run: { chars: string; left: number; right: number; top: number; bottom: number } | null = null;
    const flush = () => {
      const text = run?.chars.replace(/\s+/g, ' ').trim();
      if (run && text) runs.push({ text, x: run.left - origin.left, y: run.bottom - origin.top - fontSize * 0.22, width: run.right - run.left, fontSize });
      run = null;
    };
    const chars = node.data;
    for (let i = 0; i < chars.length; i++) {
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const r = range.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      // a new line starts where a character sits clearly below the run
      if (run && r.top >= run.bottom - fontSize * 0.3) flush();
      if (!run) run = { chars: '', left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      run.chars += chars[i];
      run.right = Math.max(run.right, r.right);
      run.bottom = Math.max(run.bottom, r.bottom);
    }
    flush();
  }
  return runs;
}

export async function resumePdf(resume: Resume, template: ResumeTemplate): Promise<Blob> {
  const [{ default: html2canvas }, { jsPDF }] = await Promise.all([import('html2canvas'), import('jspdf')]);
  const look = lookOf(resume, template);
  const host = document.createElement('div');
  host.setAttribute('aria-hidden', 'true');
  Object.assign(host.style, { position: 'fixed', left: '-20000px', top: '0', width: `${look.page.width}px`, pointerEvents: 'none' });
  document.body.appendChild(host);
  const root = createRoot(host);
  try {
    flushSync(() => root.render(createElement(ResumeDocument, { resume, template })));
    await fontsReady([look.textFont, look.headingFont]);
    const page = host.firstElementChild as HTMLElement;
    const origin = page.getBoundingClientRect().top;
    const blocks = [...page.querySelectorAll('[data-break]')].map((el) => {
      const r = el.getBoundingClientRect();
      return { top: r.top - origin, bottom: r.bottom - origin };
    });
    const runs = textRuns(page);
    const canvas = await html2canvas(page, { scale, backgroundColor: '#ffffff', logging: false, useCORS: true });
    const margin = mmToPx(template.margin);
    const starts = pageBreaks(blocks, page.offsetHeight, look.page.height, margin);
    const pdf = new jsPDF({ unit: 'px', format: [look.page.width, look.page.height], hotfixes: ['px_scaling'], compress: true });
    const writes = await embedTextLayerFont(pdf);
    starts.forEach((start, i) => {
      const end = i + 1 < starts.length ? starts[i + 1] : page.offsetHeight;
      const top = i === 0 ? 0 : margin;
      const slice = document.createElement('canvas');
      slice.width = canvas.width;
      slice.height = Math.max(1, Math.round((end - start) * scale));
      const ctx = slice.getContext('2d');
      if (!ctx) throw new Error('No canvas');
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(0, 0, slice.width, slice.height);
      ctx.drawImage(canvas, 0, Math.round(start * scale), canvas.width, slice.height, 0, 0, slice.width, slice.height);
      if (i > 0) pdf.addPage([look.page.width, look.page.height]);
      pdf.addImage(slice.toDataURL('image/jpeg', 0.92), 'JPEG', 0, top, look.page.width, end - start);
      // the same text, invisible, where the picture shows it
      for (const run of runs) {
        if (run.y < start || run.y >= end) continue;
        const text = writableText(run.text, writes ?? undefined);
        pdf.setFontSize(run.fontSize);
        const natural = pdf.getTextWidth(text);
        const horizontalScale = natural > 0 && run.width > 0 ? run.width / natural : 1;
        pdf.text(text, run.x, run.y - start + top, { baseline: 'alphabetic', renderingMode: 'invisible', horizontalScale });
      }
    });
    return pdf.output('blob');
  } finally {
    root.unmount();
    host.remove();
  }
}

/** "{name}.pdf" with only letters, digits, spaces, "_" and "-" kept. */
export function pdfFileName(title: string): string {
  const base = title.replace(/[^\p{L}\p{N} _-]/gu, '').trim().replace(/\s+/g, '_');
  return `${base || 'resume'}.pdf`;
}
