// Reading a saved interview: its text fields hold JSON, sometimes encoded twice.
import { isObject, num, text, type Row } from '@/features/placement/records';
import { insightTopics, interviewPercentage } from './scores';

/** A field's value: JSON text decoded up to twice; "undefined", "null" and "" read as null. */
export function readJsonField(value: unknown): unknown {
  let v = value;
  for (let i = 0; i < 2 && typeof v === 'string'; i++) {
    const s = v.trim();
    if (s === '' || s === 'undefined' || s === 'null') return null;
    try {
      v = JSON.parse(s);
    } catch {
      return v;
    }
  }
  return v === undefined ? null : v;
}

export interface AnswerReview {
  question: string;
  answer: string;
  rating: number | null;
  review: string;
}

export interface Insight {
  topic: string;
  rating: number | null;
  text: string;
}

export interface InterviewReport {
  id: string;
  name: string;
  college: string;
  email: string;
  mobile: string;
  photo: string | null;
  score: number | null;
  insights: Insight[];
  answers: AnswerReview[];
  presentation: string[];
}

const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : isObject(v) && Array.isArray(v.data) ? v.data : []);

const questionText = (q: unknown): string => (isObject(q) ? text(q.question ?? q.title ?? q.text ?? q.tq_question) : text(q));

const insightText = (o: Row): string => text(o.feedback ?? o.summary ?? o.review ?? o.text ?? o.description);

export function readInsights(v: unknown): Insight[] {
  if (Array.isArray(v)) {
    return v.filter(isObject).map((o, i) => ({ topic: text(o.element ?? o.topic ?? o.title ?? insightTopics[i] ?? ''), rating: num(o.rating), text: insightText(o) }));
  }
  if (isObject(v)) {
    return Object.entries(v).map(([topic, o]) => (isObject(o) ? { topic, rating: num(o.rating), text: insightText(o) } : { topic, rating: null, text: text(o) }));
  }
  return [];
}

function readPresentation(v: unknown): string[] {
  if (Array.isArray(v)) return v.map((l) => (isObject(l) ? text(l.review ?? l.text ?? l.line) : text(l))).filter((s) => s.trim() !== '');
  if (isObject(v)) return readPresentation(v.review ?? v.data ?? v.lines);
  return typeof v === 'string' && v.trim() ? [v] : [];
}

const photoOf = (v: unknown): string | null => {
  const s = text(v).trim();
  if (!s || s === 'undefined' || s === 'null') return null;
  if (s.startsWith('data:image/')) return s;
  return /^[A-Za-z0-9+/=\s]+$/.test(s) ? `data:image/jpeg;base64,${s.replace(/\s/g, '')}` : null;
};

/** The report of one saved interview, tolerant of missing and twice-encoded fields. */
export function readInterviewReport(record: Row): InterviewReport {
  const questions = list(readJsonField(record.questions));
  const results = list(readJsonField(record.results));
  const reviews = list(readJsonField(record.questions_review));
  const count = Math.max(questions.length, results.length, reviews.length);
  const answers: AnswerReview[] = [];
  for (let i = 0; i < count; i++) {
    const r = reviews[i];
    const res = results[i];
    answers.push({
      question: questionText(questions[i]) || (isObject(r) ? text(r.question) : ''),
      answer: isObject(res) ? text(res.answer ?? res.text ?? res.transcript) : text(res),
      rating: isObject(r) ? num(r.rating) : num(r),
      review: isObject(r) ? text(r.review ?? r.feedback) : '',
    });
  }
  const insights = readInsights(readJsonField(record.overall_review));
  const saved = num(record.percentage);
  const rated = insights.map((i) => i.rating).filter((n): n is number => n !== null);
  const score = saved !== null ? saved : rated.length ? interviewPercentage(rated) : null;
  return {
    id: text(record.id ?? record.ai_result_id),
    name: text(record.name),
    college: text(record.college),
    email: text(record.email),
    mobile: text(record.mobile),
    photo: photoOf(record.profile),
    score,
    insights,
    answers,
    presentation: readPresentation(readJsonField(record.presentaion_review)),
  };
}
