// The printed question paper: the test's details, the instructions, then the numbered questions
// with their options. Texts go in as plain text; pictures are shrunk before they are placed.
import type { jsPDF } from 'jspdf';
import { decodeTestText } from '@/features/online-tests/text';
import { isObject } from '@/features/online-tests/testData';
import type { TestSummary } from './records';
import type { CompressedImage } from './images';
import { readEditorQuestion } from './editor/model';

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

/** One printed question: a blank has no options; every question and option may carry pictures. */
export interface PaperQuestion {
  text: string;
  images: string[];
  options: { text: string; images: string[] }[];
  marks: number;
}

/** The questions of GET /test/v2/details, as the editor stores them. */
export function readPaperQuestions(body: unknown): PaperQuestion[] {
  const outer = isObject(body) ? body : {};
  const r = isObject(outer.data) ? outer.data : outer;
  const list = (Array.isArray(r.questions) ? r.questions : []).map(readEditorQuestion).filter((q) => q !== null);
  return list.map((q) => ({
    text: decodeTestText(q.otq_question),
    images: q.otq_blob,
    options: q.otq_question_type === 'BLANK' ? [] : q.options.map((o) => ({ text: decodeTestText(o.oto_option), images: o.oto_blob })),
    marks: q.otq_marks,
  }));
}

/** The paper's total: every question's marks. */
export const paperTotalMarks = (questions: PaperQuestion[]) => questions.reduce((sum, q) => sum + q.marks, 0);

export type ImageLoader = (source: string) => Promise<CompressedImage | null>;

/** Draws the paper into `doc` (points, A4); pictures that cannot be loaded are left out. */
export async function drawPaper(doc: jsPDF, test: TestSummary, questions: PaperQuestion[], loadImage: ImageLoader): Promise<void> {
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
    const img = source ? await loadImage(source) : null;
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
    `Total Marks: ${paperTotalMarks(questions)}`,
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
    for (const source of q.images) await picture(source, 14);
    for (const [k, o] of q.options.entries()) {
      write(`(${String.fromCharCode(97 + k)}) ${o.text}`, 10, 14);
      for (const source of o.images) await picture(source, 28);
    }
    y += 8;
  }
}
