// Server records of the course area and the small rules read from them.
import { safeRedirectPath } from '@/lib/routing/guard';

export interface SubjectTile {
  sub_category_id: number;
  category_id: number;
  name: string;
  thumbnail: string;
  leaf_count: number;
  completed_leaf_count: number;
  purchased: boolean;
}

export interface CategoryGroup {
  category_id: number;
  category_name: string;
  sub_categories: SubjectTile[];
}

export interface LastTouched {
  course_id: number | string;
  node_id: number | string;
}

export interface CourseRef {
  course_id: number | string;
  title: string;
  revision: string | number;
  tree_url: string;
  thumbnail?: string;
}

export interface SubjectCourses {
  courses: CourseRef[];
  lastTouched: LastTouched | null;
}

export interface DashboardRecord {
  course: CourseRef;
  sub_category_id: number | string;
  progress: { leaf_count: number; completed_leaf_count: number };
  last_touched: LastTouched | null;
}

export interface TreeNode {
  id: number | string;
  kind: 'SECTION' | 'CONTENT' | string;
  title: string;
  position: number;
  children?: TreeNode[];
  content?: { id?: number | string; title?: string; duration_seconds?: number | null; [k: string]: unknown } | null;
  attachments?: unknown[];
}

export const fallbackThumbnail = '/assets/images/main/faviconPro.png';

/** An http(s) address or a path of this interface; anything else gets the stand-in picture. */
export function safeThumbnail(value: unknown): string {
  if (typeof value !== 'string' || value.trim() === '') return fallbackThumbnail;
  const v = value.trim();
  if (/^https?:\/\//i.test(v)) {
    try {
      const u = new URL(v);
      if (u.protocol === 'http:' || u.protocol === 'https:') return u.href;
    } catch {
      // not an address
    }
    return fallbackThumbnail;
  }
  return safeRedirectPath(v) ?? fallbackThumbnail;
}

const count = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) && n > 0 ? n : 0;
};

/** Whole percentage of lessons done, capped at 100; 0 without lessons. */
export function tileProgress(completed: unknown, total: unknown): number {
  const t = count(total);
  if (!t) return 0;
  return Math.min(100, Math.round((count(completed) / t) * 100));
}

/** Server order, except that category 10 always goes last. */
export function orderCategories<T extends { category_id: unknown }>(groups: readonly T[]): T[] {
  return [...groups.filter((g) => Number(g.category_id) !== 10), ...groups.filter((g) => Number(g.category_id) === 10)];
}

/** Independent learners belong to no school and no university. */
export function isIndependentLearner(user: { school_id?: unknown; is_univ?: unknown } | null | undefined): boolean {
  return Number(user?.school_id ?? 0) === 0 && Number(user?.is_univ ?? 0) === 0;
}

export function lessonHref(subjectId: unknown, courseId?: unknown, nodeId?: unknown): string {
  const q = new URLSearchParams({ sub_category_id: String(subjectId) });
  if (courseId !== undefined && courseId !== null && courseId !== '') q.set('course_id', String(courseId));
  if (nodeId !== undefined && nodeId !== null && nodeId !== '') q.set('node_id', String(nodeId));
  return `/app/my_courses/lesson?${q.toString()}`;
}

export function coursePageHref(tile: SubjectTile, categoryName: string): string {
  const q = new URLSearchParams({
    sub_cat_id: String(tile.sub_category_id),
    cat_id: String(tile.category_id),
    class_name: categoryName,
    subject_name: tile.name,
  });
  return `/app/course/?${q.toString()}`;
}

export const byPosition = (nodes: readonly TreeNode[] | null | undefined): TreeNode[] =>
  Array.isArray(nodes) ? [...nodes].sort((a, b) => Number(a?.position ?? 0) - Number(b?.position ?? 0)) : [];

/** CONTENT nodes under (and including) a node, depth-first in position order. */
export function lessonsOf(node: TreeNode | null | undefined): TreeNode[] {
  if (!node || typeof node !== 'object') return [];
  const own = node.kind === 'CONTENT' ? [node] : [];
  return [...own, ...byPosition(node.children).flatMap(lessonsOf)];
}

export function containsNode(node: TreeNode, id: unknown): boolean {
  if (id === undefined || id === null || id === '') return false;
  if (String(node.id) === String(id)) return true;
  return byPosition(node.children).some((c) => containsNode(c, id));
}

export function findNode(nodes: readonly TreeNode[], id: unknown): TreeNode | null {
  for (const n of byPosition(nodes)) {
    if (String(n.id) === String(id)) return n;
    const hit = findNode(n.children ?? [], id);
    if (hit) return hit;
  }
  return null;
}

/** A lesson's length in whole minutes, or null without one. */
export function lessonMinutes(node: TreeNode | null | undefined): number | null {
  const s = Number(node?.content?.duration_seconds);
  if (!Number.isFinite(s) || s <= 0) return null;
  return Math.max(1, Math.round(s / 60));
}
