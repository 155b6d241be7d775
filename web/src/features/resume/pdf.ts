// A résumé as a PDF made in the page: the template drawn off screen, captured, cut into pages.
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import type { Resume, ResumeTemplate } from '@/features/resume';
import { makePdf } from '@/lib/pdf/fonts';
import { ResumeDocument, lookOf, mmToPx } from './ResumeDocument';
import { fontsReady } from './fonts';

const scale = 2;

/**
 * Where pages end, in CSS pixels: a page ends before a block that would cross its foot, unless
 * that block alone is taller than a page. `total` is where the content ends (its last block),
 * not the drawn page, which is at least a page tall.
 */
export function pageBreaks(blocks: { top: number; bottom: number }[], total: number, pageHeight: number, margin: number): number[] {
  const starts = [0];
  let start = 0;
  let room = pageHeight - margin;
  while (start + room < total) {
    let end = start + room;
    // a block taller than a page would leave this page blank above it: it is cut instead
    const crossing = blocks.find((b) => b.top < end && b.bottom > end && b.top > start && b.bottom - b.top <= pageHeight - 2 * margin);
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
  const { default: html2canvas } = await import('html2canvas');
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
    const contentEnd = Math.max(0, ...blocks.map((b) => b.bottom), ...runs.map((r) => r.y + r.fontSize * 0.3));
    const starts = pageBreaks(blocks, contentEnd, look.page.height, margin);
    return await makePdf({ unit: 'px', format: [look.page.width, look.page.height], hotfixes: ['px_scaling'] }, (pdf) => {
      pdf.setFont('helvetica', 'normal');
      starts.forEach((start, i) => {
        // the last page shows the drawn page down to its foot, the others down to the next start
        const end = i + 1 < starts.length ? starts[i + 1] : Math.min(page.offsetHeight, start + look.page.height - (i === 0 ? 0 : margin));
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
          pdf.setFontSize(run.fontSize);
          const natural = pdf.getTextWidth(run.text);
          const horizontalScale = natural > 0 && run.width > 0 ? run.width / natural : 1;
          pdf.text(run.text, run.x, run.y - start + top, { baseline: 'alphabetic', renderingMode: 'invisible', horizontalScale });
        }
      });
    });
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
