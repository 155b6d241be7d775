// The syllabus of an entry as a PDF made in the page: "About the process", then "Round {n}" for
// each round. Server texts go in as text, never as markup, through the PDFs' font set.
import type { jsPDF } from 'jspdf';
import type { Round } from '@/features/placement/catalogue';
import { roundMinutes } from '@/features/placement/catalogue';
import type { PlanTopic } from '@/features/placement/queries';
import { num, text, type Row } from '@/features/placement/records';
import { counted } from '@/lib/counted';
import { makePdf } from '@/lib/pdf/fonts';

export interface SyllabusInput {
  entryName: string;
  about: string;
  rounds: Round[];
  topics: PlanTopic[];
  syllabus: Row[];
  /** Only this round (its index), for "Download this round". */
  only?: number;
}

const syllabusText = (r: Row) => [text(r.crs_title ?? r.crs_name), text(r.crs_desc ?? r.crs_content ?? r.crs_syllabus)].filter(Boolean).join(': ');

export function syllabusPdf(input: SyllabusInput): Promise<Blob> {
  return makePdf({ unit: 'pt', format: 'a4' }, (doc) => drawSyllabus(doc, input));
}

function drawSyllabus(doc: jsPDF, input: SyllabusInput): void {
  const margin = 48;
  const width = doc.internal.pageSize.getWidth() - margin * 2;
  const bottom = doc.internal.pageSize.getHeight() - margin;
  let y = margin;

  const write = (value: string, size: number, style: 'normal' | 'bold' = 'normal', gap = 6) => {
    if (!value) return;
    doc.setFont('helvetica', style);
    doc.setFontSize(size);
    const lines: string[] = doc.splitTextToSize(value, width);
    for (const line of lines) {
      if (y + size > bottom) {
        doc.addPage();
        y = margin;
      }
      doc.text(line, margin, y + size);
      y += size * 1.3;
    }
    y += gap;
  };

  write(`${input.entryName} syllabus`, 20, 'bold', 12);
  const roundLinked = (r: Row) => r.crs_round_id !== undefined && r.crs_round_id !== null && r.crs_round_id !== '';
  if (input.only === undefined) {
    write('About the process', 15, 'bold');
    write(input.about || `${counted(input.rounds.length, 'round')}.`, 11);
    for (const s of input.syllabus.filter((r) => !roundLinked(r))) write(syllabusText(s), 11);
  }
  input.rounds.forEach((round, i) => {
    if (input.only !== undefined && input.only !== i) return;
    y += 6;
    write(`Round ${i + 1}`, 15, 'bold', 2);
    const minutes = roundMinutes(round);
    write([round.name, round.type, minutes ? `${minutes} min` : ''].filter(Boolean).join(' · '), 12, 'bold');
    for (const sub of round.subCategories) {
      const facts = [num(sub.crsc_questions) ? `${num(sub.crsc_questions)} questions` : '', num(sub.crsc_total_time) ? `${num(sub.crsc_total_time)} min` : '', text(sub.crsc_difficulty)];
      write([text(sub.crsc_sub_category_name), ...facts].filter(Boolean).join(' · '), 11, 'bold', 2);
      write(text(sub.crsc_desc), 11);
    }
    const topics = input.topics.filter((t) => t.roundId === round.id).map((t) => t.name).filter(Boolean);
    if (topics.length) write(`Topics: ${topics.join(', ')}`, 11);
    for (const s of input.syllabus.filter((r) => roundLinked(r) && String(r.crs_round_id) === round.id)) write(syllabusText(s), 11);
  });
}
