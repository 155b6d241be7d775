// The printable report as a PDF: each A4 page captured as a JPEG image.

/** One PDF page per element, A4 portrait, each element captured whole. */
export async function a4PagesPdf(pages: HTMLElement[]): Promise<Blob> {
  if (!pages.length) throw new Error('No report pages to capture');
  const [{ default: html2canvas }, { jsPDF }] = await Promise.all([import('html2canvas'), import('jspdf')]);
  const pdf = new jsPDF({ unit: 'mm', format: 'a4', orientation: 'portrait', compress: true });
  const width = pdf.internal.pageSize.getWidth();
  const height = pdf.internal.pageSize.getHeight();
  const scale = 3 * (window.devicePixelRatio || 1);
  for (let i = 0; i < pages.length; i++) {
    const canvas = await html2canvas(pages[i], { scale, backgroundColor: '#ffffff', logging: false, useCORS: true });
    if (i > 0) pdf.addPage('a4', 'portrait');
    pdf.addImage(canvas.toDataURL('image/jpeg', 0.8), 'JPEG', 0, 0, width, height);
  }
  return pdf.output('blob');
}
