// Printable pages as a PDF (the interview report, the older résumé editor's pages): each A4 page
// captured as a JPEG image, its text drawn with the page's fonts and then the carried ones, so
// every script shows on any machine.
import { makePdf, pageFallbackFamilies, pageFontsReady } from '@/lib/pdf/fonts';

/** The element's fonts, then the carried ones, for the time of a capture; gives back a restore. */
function withFallbackFonts(el: HTMLElement): () => void {
  const before = el.style.getPropertyValue('font-family');
  const style = getComputedStyle(el);
  const families = (name: string) => `${name || 'sans-serif'}, ${pageFallbackFamilies}, sans-serif`;
  el.style.setProperty('font-family', families(style.fontFamily));
  // the design kit's text and titles take their families from these
  for (const v of ['--mantine-font-family', '--mantine-font-family-headings']) el.style.setProperty(v, families(style.getPropertyValue(v).trim()));
  return () => {
    el.style.setProperty('font-family', before);
    el.style.removeProperty('--mantine-font-family');
    el.style.removeProperty('--mantine-font-family-headings');
  };
}

/** One PDF page per element, A4 portrait, each element captured whole. */
export async function a4PagesPdf(pages: HTMLElement[]): Promise<Blob> {
  if (!pages.length) throw new Error('No report pages to capture');
  const { default: html2canvas } = await import('html2canvas');
  await pageFontsReady();
  const scale = 3 * (window.devicePixelRatio || 1);
  const pictures: string[] = [];
  for (const page of pages) {
    const restore = withFallbackFonts(page);
    try {
      const canvas = await html2canvas(page, { scale, backgroundColor: '#ffffff', logging: false, useCORS: true });
      pictures.push(canvas.toDataURL('image/jpeg', 0.8));
    } finally {
      restore();
    }
  }
  return makePdf({ unit: 'mm', format: 'a4', orientation: 'portrait' }, (pdf) => {
    const width = pdf.internal.pageSize.getWidth();
    const height = pdf.internal.pageSize.getHeight();
    pictures.forEach((picture, i) => {
      if (i > 0) pdf.addPage('a4', 'portrait');
      pdf.addImage(picture, 'JPEG', 0, 0, width, height);
    });
  });
}
