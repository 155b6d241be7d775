// Rules of the lesson viewer read from a subject's courses and a course tree.
import { decode } from 'he';
import { byPosition, findNode, lessonsOf, type CourseRef, type LastTouched, type TreeNode } from '../records';

export type ContentKind = 'quiz' | 'video' | 'file' | 'empty';

export interface QuizQuestion {
  id: number | string;
  text: string;
  options: string[];
  position: number;
}

export interface Attachment {
  id: number | string;
  resource_key?: string | null;
  zede_model_id?: number | string | null;
  lab_id?: number | string | null;
  lab_example_id?: number | string | null;
}

const present = (v: unknown) => v !== undefined && v !== null && v !== '';
const same = (a: unknown, b: unknown) => present(a) && present(b) && String(a) === String(b);

/** The URL's course when the subject has it, else the last touched one, else the first. */
export function chooseCourse(courses: readonly CourseRef[], urlCourseId: unknown, lastTouched: LastTouched | null): CourseRef | null {
  return (
    courses.find((c) => same(c.course_id, urlCourseId)) ??
    courses.find((c) => same(c.course_id, lastTouched?.course_id)) ??
    courses[0] ??
    null
  );
}

/** The URL's node when the tree has it, else the last touched node of this course, else the first lesson. */
export function chooseNode(tree: readonly TreeNode[], courseId: unknown, urlNodeId: unknown, lastTouched: LastTouched | null): TreeNode | null {
  if (present(urlNodeId)) {
    const hit = findNode(tree, urlNodeId);
    if (hit) return hit;
  }
  if (lastTouched && same(lastTouched.course_id, courseId) && present(lastTouched.node_id)) {
    const hit = findNode(tree, lastTouched.node_id);
    if (hit) return hit;
  }
  return byPosition(tree).flatMap(lessonsOf)[0] ?? null;
}

const nonEmpty = (v: unknown) => (Array.isArray(v) ? v.length > 0 : typeof v === 'string' ? v.trim() !== '' : present(v));

export function contentKind(node: TreeNode | null | undefined): ContentKind {
  const c = node?.content;
  if (!c) return 'empty';
  if (Array.isArray(c.questions) && c.questions.length > 0) return 'quiz';
  if (nonEmpty(c.video_url)) return 'video';
  if (nonEmpty(c.file_key)) return 'file';
  return 'empty';
}

/** "{h}h {m}m", with "{s}s" added only when there are no hours. */
export function durationLabel(seconds: unknown): string {
  const total = Math.max(0, Math.floor(Number(seconds) || 0));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return h > 0 ? `${h}h ${m}m` : `${h}h ${m}m ${s}s`;
}

/** The label of a lesson row in the course content list. */
export function lessonLabel(node: TreeNode): string {
  const kind = contentKind(node);
  if (kind === 'video') return durationLabel(node.content?.duration_seconds);
  if (kind === 'quiz') return 'Quiz';
  return /^ppt/i.test(String(node.title ?? '')) ? 'PPT' : 'Attachment';
}

/** Nodes from the top of the tree down to the node with `id`, or [] when it is not there. */
export function pathTo(tree: readonly TreeNode[], id: unknown): TreeNode[] {
  for (const n of byPosition(tree)) {
    if (same(n.id, id)) return [n];
    const below = pathTo(n.children ?? [], id);
    if (below.length) return [n, ...below];
  }
  return [];
}

export function hasFileKey(tree: readonly TreeNode[]): boolean {
  return tree.some((n) => nonEmpty(n?.content?.file_key) || hasFileKey(n?.children ?? []));
}

/** Text with its HTML character entities decoded; never markup. */
export const plainText = (v: unknown): string => decode(String(v ?? ''));

export function quizQuestions(node: TreeNode | null | undefined): QuizQuestion[] {
  const list = node?.content?.questions;
  if (!Array.isArray(list)) return [];
  return [...list]
    .filter((q) => q && typeof q === 'object')
    .map((q: any) => ({
      id: q.id,
      text: plainText(q.text),
      options: Array.isArray(q.options) ? q.options.map(plainText) : [],
      position: Number(q.position ?? 0),
    }))
    .sort((a, b) => a.position - b.position);
}

/** Whole minutes of a quiz, at least 1. */
export function quizMinutes(seconds: unknown): number {
  return Math.max(1, Math.round((Number(seconds) || 0) / 60));
}

/** 1-based option numbers from a list or "3,1,3" text: ascending, no repeats, no junk. */
export function optionNumbers(value: unknown): number[] {
  const parts = Array.isArray(value) ? value : String(value ?? '').split(',');
  const nums = parts.map((p) => Number(String(p).trim())).filter((n) => Number.isInteger(n) && n > 0);
  return [...new Set(nums)].sort((a, b) => a - b);
}

export const chosenIndex = (value: unknown): string => optionNumbers(value).join(',');

export function isCorrectAnswer(chosen: unknown, correct: unknown): boolean {
  return chosenIndex(chosen) === chosenIndex(correct);
}

export type ScoreTone = 'green' | 'yellow' | 'red';

/** Green from 70 %, amber from 40 %, rose below. */
export function scoreTone(percent: number): ScoreTone {
  return percent >= 70 ? 'green' : percent >= 40 ? 'yellow' : 'red';
}

export const percentOf = (correct: number, total: number): number => (total > 0 ? Math.round((correct / total) * 100) : 0);

/** "{mm}m : {ss}s" of the time left. */
export function countdownLabel(secondsLeft: number): string {
  const s = Math.max(0, Math.floor(secondsLeft));
  return `${String(Math.floor(s / 60)).padStart(2, '0')}m : ${String(s % 60).padStart(2, '0')}s`;
}

/** The progress card's message for a whole percentage, or null while it is not known. */
export function progressMessage(p: number | null): string {
  if (p === null || !(p > 0)) return 'You’ve taken a step for better future! It’s worth celebrating!';
  if (p <= 25) return 'You’re off to a great start! You’ll get there soon!';
  if (p < 75) return 'Congratulations, You’re halfway done! We’re rooting for you!';
  if (p < 100) return 'You’re almost there, learner! Your consistency is fantastic!';
  return 'You have done it! You’re truly a champion!';
}

export function attachmentsOf(node: TreeNode | null | undefined): Attachment[] {
  return (Array.isArray(node?.attachments) ? node!.attachments : []).filter((a): a is Attachment => Boolean(a) && typeof a === 'object' && present((a as Attachment).id));
}

/** Model ids of the attachments, at most the first 100, without repeats. */
export function modelIds(attachments: readonly Attachment[]): string[] {
  const ids = attachments.map((a) => a.zede_model_id).filter((v) => present(v) && Number(v) !== 0).map(String);
  return [...new Set(ids)].slice(0, 100);
}

export interface LabHit {
  labId: string;
  exampleId: string | number | null;
  nodeId: string;
}

export interface LabUnit {
  key: string;
  /** The section's title, or "General" for a lesson at the top of the tree. */
  title: string;
  hits: LabHit[];
}

/** Lab attachments grouped by top-level node in position order, depth-first within; units without labs dropped. */
export function labUnits(tree: readonly TreeNode[]): LabUnit[] {
  const collect = (n: TreeNode): LabHit[] => [
    ...attachmentsOf(n)
      .filter((a) => present(a.lab_id) && Number(a.lab_id) !== 0)
      .map((a) => ({ labId: String(a.lab_id), exampleId: present(a.lab_example_id) ? (a.lab_example_id as string | number) : null, nodeId: String(n.id) })),
    ...byPosition(n.children).flatMap(collect),
  ];
  return byPosition(tree)
    .map((n) => ({ key: String(n.id), title: n.kind === 'SECTION' ? String(n.title ?? '') : 'General', hits: collect(n) }))
    .filter((u) => u.hits.length > 0);
}
