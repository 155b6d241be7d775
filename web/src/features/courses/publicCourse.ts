// The older course model of the public course pages: sections of lessons, their quiz questions
// with {String, Valid} fields and JSON-text lists, and the rules the pages apply to them.
import { contentKind, optionNumbers, plainText } from './lesson/lesson';
import { byPosition, type TreeNode } from './records';

export interface PublicLesson {
  id: number | string;
  section_id: number | string;
  course_id: number | string;
  title: string;
  lesson_type: string;
  attachment: string;
  attachment_type: string;
  video_url: string;
  duration: string;
}

export interface PublicSection {
  id?: number | string;
  title: string;
  lessons: PublicLesson[];
}

export interface PublicCourse {
  id?: number | string;
  title: string;
  description: string;
  sections: PublicSection[];
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v));
const same = (a: unknown, b: unknown) => a !== undefined && a !== null && a !== '' && String(a) === String(b);

function lessonOf(v: Record<string, unknown>): PublicLesson {
  return {
    id: v.id as number,
    section_id: v.section_id as number,
    course_id: v.course_id as number,
    title: plainText(v.title),
    lesson_type: text(v.lesson_type),
    attachment: text(v.attachment),
    attachment_type: text(v.attachment_type),
    video_url: text(v.video_url),
    duration: text(v.duration),
  };
}

function courseOf(v: Record<string, unknown>): PublicCourse {
  const sections = Array.isArray(v.section) ? v.section : Array.isArray(v.sections) ? v.sections : [];
  return {
    id: (v.id ?? v.course_id) as number | undefined,
    title: plainText(v.title ?? v.course_title),
    description: plainText(v.description),
    sections: sections.filter(isObject).map((s) => ({
      id: s.id as number | undefined,
      title: plainText(s.title),
      lessons: (Array.isArray(s.lessons) ? s.lessons : []).filter(isObject).map(lessonOf),
    })),
  };
}

/** The courses of a reply: `data` as a list or one course, or the body itself. */
export function coursesOf(body: unknown): PublicCourse[] {
  const data = isObject(body) && 'data' in body ? body.data : body;
  if (Array.isArray(data)) return data.filter(isObject).map(courseOf);
  return isObject(data) ? [courseOf(data)] : [];
}

/** The lesson of GET /course/lesson/{id} and the address its attachment is under. */
export function lessonReply(body: unknown): { lesson: PublicLesson | null; url: string } {
  const b = isObject(body) ? body : {};
  const list = Array.isArray(b.data) ? b.data : isObject(b.data) ? [b.data] : [];
  const first = list.find(isObject);
  return { lesson: first ? lessonOf(first) : null, url: text(b.url) };
}

export type PublicLessonKind = 'pdf' | 'video' | 'quiz';

export function publicLessonKind(l: Pick<PublicLesson, 'lesson_type' | 'attachment_type'>): PublicLessonKind {
  if (l.lesson_type === 'other' && l.attachment_type.toLowerCase() === 'pdf') return 'pdf';
  if (l.lesson_type === 'video') return 'video';
  return 'quiz';
}

/** Seconds of a duration text: "h:mm:ss", "mm:ss" or a bare number of seconds; 0 when unreadable. */
export function durationSeconds(value: unknown): number {
  const parts = text(value).trim().split(':');
  if (parts.length > 3 || parts.some((p) => !/^\d+(\.\d+)?$/.test(p.trim()))) return 0;
  return Math.floor(parts.reduce((sum, p) => sum * 60 + Number(p), 0));
}

/** "{h}h {m}m" of a number of seconds. */
export function hoursMinutes(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 3600)}h ${Math.floor((s % 3600) / 60)}m`;
}

export const lessonCountLabel = (n: number) => `${n} Lesson${n === 1 ? '' : 's'}`;

export const sectionSeconds = (s: PublicSection) => s.lessons.reduce((sum, l) => sum + durationSeconds(l.duration), 0);

export interface LessonPlace {
  lesson: PublicLesson;
  sectionIndex: number;
}

const places = (sections: readonly PublicSection[]): LessonPlace[] =>
  sections.flatMap((s, sectionIndex) => s.lessons.map((lesson) => ({ lesson, sectionIndex })));

/** The lessons before and after `lessonId` in reading order, across sections (empty ones skipped). */
export function neighbours(sections: readonly PublicSection[], lessonId: unknown): { previous: LessonPlace | null; next: LessonPlace | null } {
  const all = places(sections);
  const i = all.findIndex((p) => same(p.lesson.id, lessonId));
  if (i < 0) return { previous: null, next: null };
  return { previous: all[i - 1] ?? null, next: all[i + 1] ?? null };
}

export const firstLesson = (sections: readonly PublicSection[]): PublicLesson | null => places(sections)[0]?.lesson ?? null;

/** The address of a lesson page for the subject of the course pages. */
export function publicLessonHref(l: Pick<PublicLesson, 'id' | 'section_id' | 'course_id'>, catId: string, subCatId: string): string {
  const q = new URLSearchParams({
    section_id: text(l.section_id),
    lesson_id: text(l.id),
    course_id: text(l.course_id),
    sub_cat_id: subCatId,
    cat_id: catId,
  });
  return `/course/lesson/?${q.toString()}`;
}

// ---- the older quiz ----

export interface OlderQuestion {
  id: number | string;
  title: string;
  multiple: boolean;
  options: string[];
  /** 1-based option numbers. */
  correct: number[];
  order: number;
  image: string;
  optionImages: string[];
}

/** A {String, Valid} field's text; a plain value as it is. */
export function nullableText(v: unknown): string {
  if (isObject(v)) return v.Valid === false ? '' : text(v.String);
  return text(v);
}

function jsonList(v: unknown): unknown[] {
  if (Array.isArray(v)) return v;
  const raw = nullableText(v).trim();
  if (!raw) return [];
  try {
    const parsed: unknown = JSON.parse(raw);
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

const webAddress = (v: unknown) => {
  const s = nullableText(v).trim();
  return /^https?:\/\//i.test(s) ? s : '';
};

export function olderQuestions(body: unknown): OlderQuestion[] {
  const data = isObject(body) && 'data' in body ? body.data : body;
  const list = Array.isArray(data) ? data : [];
  return list
    .filter(isObject)
    .map((q) => ({
      id: q.id as number,
      title: plainText(nullableText(q.title)),
      multiple: nullableText(q.type) === 'multiple_choice',
      options: jsonList(q.options).map((o) => plainText(o)),
      correct: optionNumbers(jsonList(q.correct_answers)),
      order: Number(nullableText(q.order)) || 0,
      image: webAddress(q.image),
      optionImages: jsonList(q.option_images).map(webAddress),
    }))
    .sort((a, b) => a.order - b.order);
}

/** The choices of a question after option `n` is picked: several toggle, one is replaced or cleared. */
export function pick(current: readonly number[], n: number, multiple: boolean): number[] {
  if (current.includes(n)) return current.filter((x) => x !== n);
  return multiple ? [...current, n].sort((a, b) => a - b) : [n];
}

/** Questions whose chosen set is exactly the correct set. */
export function pageScore(questions: readonly OlderQuestion[], chosen: Readonly<Record<string, readonly number[]>>): number {
  return questions.filter((q) => {
    const c = optionNumbers([...(chosen[String(q.id)] ?? [])]);
    return q.correct.length > 0 && c.join(',') === q.correct.join(',');
  }).length;
}

export interface OlderQuizResult {
  completed: boolean;
  correct: number;
  total: number;
}

export function olderResultOf(body: unknown): OlderQuizResult | null {
  const b = isObject(body) && isObject(body.data) ? body.data : isObject(body) ? body : null;
  if (!b || !('is_completed' in b || 'correct_answers' in b)) return null;
  return { completed: b.is_completed === true || b.is_completed === 1, correct: Number(b.correct_answers) || 0, total: Number(b.total_questions) || 0 };
}

// ---- the course landing page (newer model) ----

/** The first video lesson among the children of the top-level nodes, in position order. */
export function firstVideo(tree: readonly TreeNode[]): TreeNode | null {
  for (const top of byPosition(tree)) {
    for (const child of byPosition(top.children)) {
      if (child.kind === 'CONTENT' && contentKind(child) === 'video') return child;
    }
  }
  return null;
}
