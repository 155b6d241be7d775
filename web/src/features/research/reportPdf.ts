// The plagiarism report as a PDF: score, severity, numbered sources and page numbers.
import type { jsPDF } from 'jspdf';
import type { UserOptions } from 'jspdf-autotable';
import { cutUrl, type Report } from './plagiarism';

/** The premium service's mark printed on premium reports (an image of this interface). */
export const premiumLogoPath = '/assets/images/research/premium-logo.png';

export const reportFileName = (now: number = Date.now()) => `plagiarism-report-${now}.pdf`;

const sourceNumber = (i: number) => `#${String(i + 1).padStart(2, '0')}`;

async function imageData(path: string): Promise<string | null> {
  try {
    const blob = await (await fetch(path)).blob();
    return await new Promise((resolve, reject) => {
      const r = new FileReader();
      r.onload = () => resolve(String(r.result));
      r.onerror = () => reject(r.error);
      r.readAsDataURL(blob);
    });
  } catch {
    return null;
  }
}

export async function drawReport(doc: jsPDF, table: (o: UserOptions) => void, report: Report, title = 'Plagiarism Analysis Report'): Promise<void> {
  const width = doc.internal.pageSize.getWidth();
  if (report.type === 'premium') {
    const logo = await imageData(premiumLogoPath);
    if (logo) doc.addImage(logo, 'PNG', width - 160, 30, 120, 32);
  }
  doc.setFontSize(18);
  doc.text(title, 40, 56);
  doc.setFontSize(11);
  doc.text(
    [
      `${report.words} words analyzed`,
      `Plagiarism Score: ${report.score}%  (${report.severity.toUpperCase()} RISK)`,
      `Original Content: ${100 - report.score}%`,
      `Sources Found: ${report.sources.length}`,
    ],
    40,
    90,
  );
  table({
    startY: 160,
    head: [['#', 'Source', 'URL', 'Similarity']],
    body: report.sources.map((s, i) => [sourceNumber(i), s.title, cutUrl(s.urlText), `${Math.round(s.similarity)}%`]),
    theme: 'grid',
    styles: { fontSize: 8 },
    headStyles: { fillColor: [40, 157, 233] },
  });
  const pages = doc.getNumberOfPages();
  for (let i = 1; i <= pages; i += 1) {
    doc.setPage(i);
    doc.setFontSize(9);
    doc.text(`Page ${i} of ${pages}`, width / 2, doc.internal.pageSize.getHeight() - 20, { align: 'center' });
  }
}
