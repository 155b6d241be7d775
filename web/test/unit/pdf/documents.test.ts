// Every PDF the interface writes text into, with a learner's name and lines in the scripts
// learners write: each is read back with pdftotext exactly, and stays small. The system's fonts
// (Chinese here) come from the real native command through the harness, as inside the program.
import fs from 'node:fs';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Harness } from '../../bridge/stand-in.mjs';
import { syllabusPdf } from '@/features/placement/syllabusPdf';
import { drawPaper, paperFileName, type PaperQuestion } from '@/features/staff/online-tests/paper';
import type { TestSummary } from '@/features/staff/online-tests/records';
import { buildResultPdf } from '@/features/online-tests/results/resultPdf';
import type { AttemptResult } from '@/features/online-tests/results/results';
import { drawInvoice, normalisePurchase, type Purchase } from '@/features/records/purchases';
import { drawReport } from '@/features/research/reportPdf';
import { savePdf } from '@/features/staff/kit/exports';
import type { Round } from '@/features/placement/catalogue';
import { makePdf, unwrittenOf } from '@/lib/pdf/fonts';
import { readBack, servedFonts } from './readBack';

const name = 'Ravi Śarmā Ελένη Ёлка शर्मा 李明';
const line = 'Salary ₹15 LPA, Ёлка, शर्मा, 李明, Ελένη, Śarmā';

let harness: Harness;
const toasts: [string, string][] = [];
const notify = (type: string, message: string) => void toasts.push([type, message]);

beforeAll(() => {
  harness = new Harness();
  (window as unknown as Record<string, unknown>).__TAMSKET_INTERNALS__ = { invoke: (cmd: string, args: Record<string, unknown>) => harness.call(cmd, args) };
  // the carried fonts as the export serves them
  const real = globalThis.fetch;
  globalThis.fetch = ((url: string, init?: RequestInit) => (String(url).startsWith('/fonts/pdf/') ? servedFonts(url) : real(url, init))) as typeof fetch;
});
afterAll(async () => {
  delete (window as unknown as Record<string, unknown>).__TAMSKET_INTERNALS__;
  await harness.close();
});

/** The file a save put in Downloads, as bytes. */
function saved(file: string): Blob {
  return new Blob([fs.readFileSync(path.join(harness.downloads, file))]);
}

const round: Round = {
  id: 'r1',
  name: `Aptitude ${line}`,
  type: 'MCQ',
  record: {},
  subCategories: [{ crsc_id: 1, crsc_sub_category_name: 'Quant', crsc_desc: line, crsc_questions: 10, crsc_total_time: 20 }],
};
const test: TestSummary = { id: '1', serverId: 1, title: name, description: line, duration: 30, totalMarks: 2, passingPercentage: 40, questionCount: 1, negativeMarking: false, active: true };
const question: PaperQuestion = { text: line, images: [], options: [{ text: 'शर्मा', images: [] }, { text: '李明', images: [] }], marks: 2 };
const attempt: AttemptResult = {
  attemptId: '1', testId: '1', completed: true, evaluated: true, obtained: 1, total: 2, updatedAt: '', startedAt: '', studentName: name, title: name, passingPercentage: 40, declared: true,
  questions: [{ id: 'q', type: 'BLANK', text: line, pictures: [], answer: '李明', given: 'शर्मा', serverCorrect: false, options: [] }],
};
const purchase = normalisePurchase({ id: 5, classes_names: line, subject_names: 'Ελένη', original_price: { Int64: 15, Valid: true }, paid: { Bool: true, Valid: true } }) as Purchase;

// name, how the program makes it (the file's bytes), the largest size it may have
const documents: [string, () => Promise<Blob>, number][] = [
  ['the syllabus', () => syllabusPdf({ entryName: name, about: line, rounds: [round], topics: [{ roundId: 'r1', name: 'Ёлка' } as never], syllabus: [] }), 160_000],
  ['a round of the syllabus', () => syllabusPdf({ entryName: name, about: '', rounds: [round], topics: [], syllabus: [], only: 0 }), 160_000],
  ['the question paper', async () => {
    await savePdf(paperFileName('paper'), (doc) => drawPaper(doc, test, [question], async () => null), notify);
    return saved('paper.pdf');
  }, 200_000],
  ['the test result', () => buildResultPdf({ result: attempt, score: { thousandths: 50000, passed: true, shown: '50' }, verdicts: ['wrong'], dateText: line, studentName: name }), 200_000],
  ['the purchases invoice', async () => {
    await savePdf('invoice.pdf', (doc, table) => drawInvoice(doc, table, [purchase], { studentId: '7', studentName: name, contactEmail: 'a@b.test', contactPhone: line, today: new Date(2026, 0, 5) }), notify);
    return saved('invoice.pdf');
  }, 200_000],
  ['the plagiarism report', async () => {
    await savePdf('report.pdf', (doc, table) => drawReport(doc, table, { type: 'free', score: 15, severity: 'low', words: 15, sources: [{ title: line, url: null, urlText: name, similarity: 15 }] }, name), notify);
    return saved('report.pdf');
  }, 200_000],
  ['a staff table export', async () => {
    await savePdf('table.pdf', (doc, table) => {
      doc.text(name, 40, 40);
      table({ head: [['Name', 'Line']], body: [[name, line]], startY: 56 });
    }, notify);
    return saved('table.pdf');
  }, 200_000],
];

describe('every PDF keeps the user\u2019s text in any script', () => {
  it.each(documents)('%s', async (_, make, largest) => {
    const blob = await make();
    const text = (await readBack(blob)).replace(/\s+/g, ' ');
    // table cells wrap; what is read is the same text in the same order
    const compact = text.replace(/ /g, '');
    for (const want of [name, line]) expect(compact).toContain(want.replace(/ /g, ''));
    expect(text).not.toContain('?');
    expect(unwrittenOf(blob)).toEqual([]);
    expect(blob.size).toBeLessThan(largest);
    if (process.env.PDF_SIZES) console.log(`${_}: ${blob.size} bytes`);
  });

  it('a character no font on the machine has is named, not written as "?"', async () => {
    const blob = await makePdf({ unit: 'pt', format: 'a4' }, (doc) => void doc.text(`Ravi \u0378 Śarmā`, 40, 60));
    expect(unwrittenOf(blob)).toEqual(['\u0378']);
    const text = await readBack(blob);
    expect(text.replace(/\s+/g, ' ').trim()).toBe('Ravi Śarmā');
    expect(text).not.toContain('?');
  });
});
