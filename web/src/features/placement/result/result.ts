// Reading a finished preparation-test attempt for the result view. Missing fields read as 0 or
// nothing; the per-question details come grouped by section or as one list.
import { isObject, num, text, type Row } from '../records';

export interface ReviewOption {
  id: string;
  text: string;
  chosen: boolean;
  correct: boolean;
}

export interface ReviewQuestion {
  id: string;
  section: string;
  kind: 'mcq' | 'coding';
  text: string;
  options: ReviewOption[];
  answered: boolean;
  correct: boolean;
  marked: boolean;
  marks: number;
  why: string;
}

export interface ResultSection {
  title: string;
  kind: 'mcq' | 'coding';
  marks: number;
  maxMarks: number;
  answered: number;
  total: number;
}

export interface ReadResult {
  score: number;
  maxScore: number;
  correct: number;
  wrong: number;
  blank: number;
  seconds: number | null;
  timeUp: boolean;
  sections: ResultSection[];
  questions: ReviewQuestion[];
}

const ids = (v: unknown): string[] =>
  Array.isArray(v) ? v.map((x) => text(isObject(x) ? x.id ?? x.tqo_id : x)).filter(Boolean) : text(v).split(',').map((s) => s.trim()).filter(Boolean);

function question(q: Row, section: string, sectionKind: 'mcq' | 'coding'): ReviewQuestion {
  const chosen = new Set(ids(q.answered ?? q.your_answer ?? q.selected));
  const right = new Set(ids(q.correct_answer ?? q.correct_options ?? q.answer));
  const kind: 'mcq' | 'coding' = q.kind === 'coding' || q.question_source === 'CODE' || sectionKind === 'coding' ? 'coding' : 'mcq';
  const answered = kind === 'coding' ? q.submitted === true || Boolean(q.code) : chosen.size > 0;
  const marks = num(q.marks ?? q.score) ?? 0;
  const correct = typeof q.is_correct === 'boolean' ? q.is_correct : kind === 'coding' ? q.passed === true : answered && chosen.size === right.size && [...chosen].every((c) => right.has(c));
  return {
    id: text(q.question_id ?? q.tq_id ?? q.id),
    section,
    kind,
    text: text(q.question ?? q.name),
    options: (Array.isArray(q.options) ? q.options : []).filter(isObject).map((o, i) => {
      const id = text(o.tqo_id ?? o.id ?? i + 1);
      return { id, text: text(o.option ?? o.text), chosen: chosen.has(id), correct: right.has(id) };
    }),
    answered,
    correct,
    marked: q.marked === true,
    marks,
    why: text(q.explanation ?? q.why ?? q.solution),
  };
}

export function readResult(record: Row): ReadResult {
  const details = record.details;
  const sectionRows: Row[] = isObject(details) && Array.isArray(details.sections) ? details.sections.filter(isObject) : Array.isArray(details) && details.some((d) => isObject(d) && Array.isArray(d.questions)) ? details.filter(isObject) : [];
  const questions: ReviewQuestion[] = [];
  const sections: ResultSection[] = [];
  if (sectionRows.length) {
    for (const s of sectionRows) {
      const title = text(s.title ?? s.section ?? s.topic) || 'Section';
      const kind: 'mcq' | 'coding' = text(s.question_source).toUpperCase() === 'THEORY' || !s.question_source ? 'mcq' : 'coding';
      const qs = (Array.isArray(s.questions) ? s.questions : []).filter(isObject).map((q) => question(q, title, kind));
      questions.push(...qs);
      sections.push({
        title, kind,
        marks: num(s.marks ?? s.score) ?? qs.reduce((t, q) => t + q.marks, 0),
        maxMarks: num(s.max_marks ?? s.total_marks) ?? qs.length,
        answered: qs.filter((q) => q.answered).length,
        total: qs.length,
      });
    }
  } else if (Array.isArray(details)) {
    for (const q of details.filter(isObject)) {
      const r = question(q, text(q.section ?? q.topic) || 'Questions', 'mcq');
      questions.push(r);
      let s = sections.find((x) => x.title === r.section);
      if (!s) sections.push((s = { title: r.section, kind: r.kind, marks: 0, maxMarks: 0, answered: 0, total: 0 }));
      s.marks += r.marks;
      s.maxMarks += num(q.max_marks) ?? 1;
      s.total += 1;
      if (r.answered) s.answered += 1;
    }
  }
  const correct = num(record.correct ?? record.correct_count) ?? questions.filter((q) => q.correct).length;
  const wrong = num(record.wrong ?? record.incorrect ?? record.wrong_count) ?? questions.filter((q) => q.answered && !q.correct).length;
  const blank = num(record.blank ?? record.unanswered ?? record.blank_count) ?? questions.filter((q) => !q.answered).length;
  const started = Date.parse(text(record.started_at));
  const ended = Date.parse(text(record.ended_at));
  const seconds = num(record.time_taken) ?? (Number.isFinite(started) && Number.isFinite(ended) && ended >= started ? Math.round((ended - started) / 1000) : null);
  return {
    score: num(record.score ?? record.total_score ?? record.marks) ?? sections.reduce((t, s) => t + s.marks, 0),
    maxScore: num(record.total_marks ?? record.max_marks ?? record.max_score) ?? sections.reduce((t, s) => t + s.maxMarks, 0),
    correct,
    wrong,
    blank,
    seconds,
    timeUp: ['TIME_UP', 'time_up', 'TIME'].includes(text(record.end_reason)),
    sections,
    questions,
  };
}

/** Correct ÷ answered, as a whole percentage; null before anything was answered. */
export const accuracyOf = (r: Pick<ReadResult, 'correct' | 'wrong'>) => (r.correct + r.wrong > 0 ? Math.round((r.correct / (r.correct + r.wrong)) * 100) : null);

export const percentOf = (r: Pick<ReadResult, 'score' | 'maxScore'>) => (r.maxScore > 0 ? Math.max(0, Math.min(100, (r.score / r.maxScore) * 100)) : 0);

export type ReviewFilter = 'all' | 'incorrect' | 'unanswered' | 'marked';

export function reviewed(questions: ReviewQuestion[], f: ReviewFilter): ReviewQuestion[] {
  if (f === 'incorrect') return questions.filter((q) => q.answered && !q.correct);
  if (f === 'unanswered') return questions.filter((q) => !q.answered);
  if (f === 'marked') return questions.filter((q) => q.marked);
  return questions;
}
