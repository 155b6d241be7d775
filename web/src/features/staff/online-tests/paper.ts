// The printed question paper: the test's details, the instructions, then the numbered questions
// with their options. Texts go in as plain text; pictures are shrunk before they are placed.
import type { jsPDF } from 'jspdf';
import type { StaffQuestion, TestSummary } from './records';
import type { CompressedImage } from './images';

export const printFailedText = 'Failed to download test PDF';

export function paperInstructions(negativeMarking: boolean): string[] {
  return [
    '1) All questions are compulsory unless stated otherwise',
    '2) Read the questions carefully and choose the most appropriate option',
    '3) Indicate your answer clearly by marking the correct option',
    negativeMarking ? '4) Negative marking applies for wrong answers' : '4) No negative marking for wrong answers',
  ];
}

/** A file name from the title: letters, digits, "-" and "_" only. */
export const paperFileName = (title: string) => `${title.trim().replace(/[^\w-]+/g, '_').replace(/^_+|_+$/g, '') || 'Test'}.pdf`;

export type ImageLoader = (source: string) => Promise<CompressedImage | null>;

/** Draws the paper into `doc` (points, A4); pictures that cannot be loaded are left out. */
export async function drawPaper(doc: jsPDF, test: TestSummary, questions: StaffQuestion[], loadImage: ImageLoader): Promise<void> {
  const margin = 40;
  const pageWidth = doc.internal.pageSize.getWidth();
  const pageHeight = doc.internal.pageSize.getHeight();
  const width = pageWidth - margin * 2;
  let y = margin;
  const room = (h: number) => {
    if (y + h > pageHeight - margin) {
      doc.addPage();
      y = margin;
    }
  };
  const write = (value: string, size: number, indent = 0, style: 'normal' | 'bold' = 'normal') => {
    doc.setFont('helvetica', style);
    doc.setFontSize(size);
    const lines = doc.splitTextToSize(value, width - indent) as string[];
    const lineHeight = size * 1.3;
    for (const line of lines) {
      room(lineHeight);
      doc.text(line, margin + indent, y + size);
      y += lineHeight;
    }
  };
  const picture = async (source: string, indent: number) => {
    if (!source) return;
    const img = await loadImage(source);
    if (!img) return;
    const scale = Math.min(1, (width - indent) / img.width, 160 / img.height);
    const w = img.width * scale;
    const h = img.height * scale;
    room(h + 6);
    doc.addImage(img.dataUrl, 'JPEG', margin + indent, y + 2, w, h);
    y += h + 6;
  };

  write(test.title || 'Test', 18, 0, 'bold');
  y += 4;
  const details = [
    `Duration: ${test.duration} mins`,
    `Total Marks: ${test.totalMarks}`,
    `Pass Percentage: ${test.passingPercentage}%`,
    `Total Questions: ${questions.length}`,
  ];
  write(details.join('    '), 10);
  if (test.description) write(test.description, 10);
  y += 8;
  write('Instructions', 12, 0, 'bold');
  for (const line of paperInstructions(test.negativeMarking)) write(line, 10, 8);
  y += 10;

  for (const [i, q] of questions.entries()) {
    room(40);
    write(`${i + 1}. ${q.text}`, 11, 0, 'bold');
    await picture(q.image, 14);
    for (const [k, o] of q.options.entries()) {
      write(`(${String.fromCharCode(97 + k)}) ${o.text}`, 10, 14);
      await picture(o.image, 28);
    }
    y += 8;
  }
}
