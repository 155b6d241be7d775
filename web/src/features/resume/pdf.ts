// A résumé as a PDF made in the page: the template drawn off screen, captured, cut into pages.
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import type { Resume, ResumeTemplate } from '@/lib/resume';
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
    const canvas = await html2canvas(page, { scale, backgroundColor: '#ffffff', logging: false, useCORS: true });
    const margin = mmToPx(template.margin);
    const starts = pageBreaks(blocks, page.offsetHeight, look.page.height, margin);
    const pdf = new jsPDF({ unit: 'px', format: [look.page.width, look.page.height], hotfixes: ['px_scaling'], compress: true });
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
