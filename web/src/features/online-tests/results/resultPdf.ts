// The result report: an A4 page with the test and the summary, then the questions and answers.
// Every text goes through the PDFs' font set, so it stays text in any script.
import type { jsPDF as JsPdf } from 'jspdf';
import { makePdf } from '@/lib/pdf/fonts';
import {
  correctAnswerText, givenAnswerText, verdictWord, type AttemptResult, type Score, type Verdict,
} from '@/features/online-tests';

export interface ReportInput {
  result: AttemptResult;
  score: Score;
  verdicts: Verdict[];
  /** Written under "Date & Time". */
  dateText: string;
  studentName: string;
  course?: string;
  semester?: string;
}

const page = { width: 210, height: 297, margin: 15 };
const contentWidth = page.width - 2 * page.margin;
const brand: [number, number, number] = [37, 99, 235];
const verdictColour: Record<Verdict, [number, number, number]> = {
  correct: [22, 163, 74],
  wrong: [220, 38, 38],
  unattempted: [107, 114, 128],
};

interface TextStyle {
  size: number;
  bold?: boolean;
  width?: number;
}

class Writer {
  y = page.margin;

  constructor(readonly doc: JsPdf) {}

  /** Starts a new page when `height` more millimetres do not fit. */
  room(height: number) {
    if (this.y + height > page.height - page.margin) {
      this.doc.addPage();
      this.y = page.margin;
    }
  }

  /** Text at `x`, wrapped to `style.width`; moves below it. */
  text(value: string, x: number, style: TextStyle) {
    const width = style.width ?? page.width - page.margin - x;
    this.doc.setFont('helvetica', style.bold ? 'bold' : 'normal').setFontSize(style.size);
    const lineHeight = (style.size * 0.3528) * 1.35;
    for (const line of this.doc.splitTextToSize(value, width) as string[]) {
      this.room(lineHeight);
      this.doc.text(line, x, this.y + lineHeight * 0.75);
      this.y += lineHeight;
    }
    this.y += 1;
  }

  heading(title: string) {
    this.room(14);
    this.y += 4;
    this.doc.setFont('helvetica', 'bold').setFontSize(13).setTextColor(...brand);
    this.doc.text(title, page.margin, this.y + 5);
    this.doc.setDrawColor(...brand).line(page.margin, this.y + 7, page.width - page.margin, this.y + 7);
    this.doc.setTextColor(17, 24, 39);
    this.y += 10;
  }

  /** "Label" in bold and its value beside it. */
  async row(label: string, value: string) {
    this.room(6);
    const top = this.y;
    this.doc.setFont('helvetica', 'bold').setFontSize(10);
    this.doc.text(label, page.margin, top + 4);
    await this.text(value || '-', page.margin + 50, { size: 10 });
    this.y = Math.max(this.y, top + 6);
  }

  band(label: string, right: string, colour: [number, number, number], height = 9) {
    this.room(height + 2);
    this.doc.setFillColor(...colour).rect(page.margin, this.y, contentWidth, height, 'F');
    this.doc.setFont('helvetica', 'bold').setFontSize(height > 10 ? 16 : 11).setTextColor(255, 255, 255);
    const mid = this.y + height / 2 + (height > 10 ? 2 : 1.5);
    if (right) {
      this.doc.text(label, page.margin + 3, mid);
      this.doc.text(right, page.width - page.margin - 3, mid, { align: 'right' });
    } else {
      this.doc.text(label, page.width / 2, mid, { align: 'center' });
    }
    this.doc.setTextColor(17, 24, 39);
    this.y += height + 3;
  }
}

/** The report as PDF bytes. */
export function buildResultPdf(input: ReportInput): Promise<Blob> {
  return makePdf({ orientation: 'portrait', unit: 'mm', format: 'a4' }, (doc) => drawResult(doc, input));
}

async function drawResult(doc: JsPdf, input: ReportInput): Promise<void> {
  const w = new Writer(doc);
  const { result, score, verdicts } = input;

  w.band('TEST RESULT', '', brand, 14);

  w.heading('Test Information');
  await w.row('Test Name', result.title);
  await w.row('Date & Time', input.dateText);
  await w.row('Student Name', input.studentName);
  if (input.course) await w.row('Course', input.course);
  if (input.semester) await w.row('Semester', input.semester);

  const count = (v: Verdict) => verdicts.filter((x) => x === v).length;
  w.heading('Summary');
  await w.row('Result', score.passed === null ? '-' : score.passed ? 'PASSED' : 'FAILED');
  await w.row('Marks Obtained', `${result.obtained} / ${result.total}`);
  await w.row('Percentage Score', score.shown === '-' ? '-' : `${score.shown}%`);
  await w.row('Passing Percentage', `${result.passingPercentage}%`);
  await w.row('Total Questions', String(result.questions.length));
  await w.row('Correct Answers', String(count('correct')));
  await w.row('Wrong Answers', String(count('wrong')));

  doc.addPage();
  w.y = page.margin;
  w.heading('Questions & Answers');
  for (const [i, q] of result.questions.entries()) {
    const v = verdicts[i] ?? 'unattempted';
    w.room(30);
    w.band(`Question ${i + 1}`, verdictWord[v], verdictColour[v]);
    await w.text(q.text || '-', page.margin, { size: 10 });
    w.y += 1;
    await w.text(`Given Answer: ${givenAnswerText(q)}`, page.margin, { size: 10 });
    await w.text(`Correct Answer: ${correctAnswerText(q)}`, page.margin, { size: 10, bold: true });
    w.y += 4;
  }
}
