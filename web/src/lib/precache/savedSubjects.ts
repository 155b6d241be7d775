// Subjects a staff member keeps on this computer for teaching without a connection: the
// subject's course list, each course's tree and, for trees with files, the file manifest.
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { apiBase } from '@/lib/config';
import { cacheManager as defaultManager, type CacheManager } from '@/lib/cache/cacheManager';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { NoDuzivevCopyError } from '@/lib/results/attendanceCopies';
import { courseTreeCache as defaultTrees, type CourseTreeCache } from './courseTreeCache';
import { completeStoredTree, TreeNotStored, type LoadedTree } from './trees';

export { NoDuzivevCopyError };
export const savedVersionKey = 'panel_course_cache_version';
export const savedVersion = '1';
export const savedEvent = 'panel-courses-saved';
export const staleAfterMs = 86_400_000;
export const savedRetentionMs = 2_592_000_000;
const coursesPattern = '/student/coursesv2/subject/courses';
const filesPattern = '/student/coursesv2/files';

export interface SubjectInput {
  sub_cat_id: number;
  class_id: string | number;
  class_name: string;
  name: string;
  thumbnail: string;
}

export interface SavedSubject extends SubjectInput {
  class_id: string;
  course_ids: string[];
  saved_at: number;
}

export interface SaveResult {
  saved: number;
  failed: number;
  partial: { sub_cat_id: number; name: string; missingCourses: { course_id: unknown; title: unknown }[] }[];
}

export type SaveMode = 'all' | 'changed';

export interface SavedSubjectsDeps {
  client?: AxiosInstance;
  manager?: CacheManager;
  monitor?: ConnectivityMonitor;
  trees?: CourseTreeCache;
  api?: string;
  now?: () => number;
}

const present = (v: unknown) => v !== undefined && v !== null && v !== '';
const pick = (...v: unknown[]) => String(v.find(present) ?? '');

function hasFiles(tree: unknown[]): boolean {
  const walk = (n: any): boolean =>
    Boolean(n && typeof n === 'object' && (present(n.content?.file_key) || (Array.isArray(n.children) && n.children.some(walk))));
  return tree.some(walk);
}

export class SavedSubjects {
  private readonly client: AxiosInstance;
  private readonly manager: CacheManager;
  private readonly monitor: ConnectivityMonitor;
  private readonly trees: CourseTreeCache;
  private readonly api: string;
  private readonly now: () => number;

  constructor(d: SavedSubjectsDeps = {}) {
    this.client = d.client ?? httpClient;
    this.manager = d.manager ?? defaultManager;
    this.monitor = d.monitor ?? connectivity;
    this.trees = d.trees ?? defaultTrees;
    this.api = d.api ?? apiBase;
    this.now = d.now ?? Date.now;
  }

  coursesUrl(subjectId: number | string) {
    return `${this.api}${coursesPattern}?sub_category_id=${encodeURIComponent(String(subjectId))}`;
  }

  filesUrl(courseId: number | string) {
    return `${this.api}${filesPattern}?course_id=${encodeURIComponent(String(courseId))}`;
  }

  private registryKey(userId: number) {
    return `panel_courses_saved_v1_${userId}`;
  }

  registry(userId: number): SavedSubject[] {
    try {
      const v = JSON.parse(localStorage.getItem(this.registryKey(userId)) ?? '[]');
      return Array.isArray(v) ? v : [];
    } catch {
      return [];
    }
  }

  private writeRegistry(userId: number, list: SavedSubject[]) {
    localStorage.setItem(this.registryKey(userId), JSON.stringify(list));
  }

  private changed() {
    try {
      window.dispatchEvent(new CustomEvent(savedEvent));
    } catch {
      // no window
    }
  }

  subscribe(listener: () => void): () => void {
    window.addEventListener(savedEvent, listener);
    return () => window.removeEventListener(savedEvent, listener);
  }

  async fetchOrOffline<T = any>(url: string, store = false): Promise<T> {
    if (!this.monitor.isOnline()) {
      const copy = await this.manager.getCachedData<T>(url);
      if (copy === null || copy === undefined) throw new NoDuzivevCopyError(url);
      return copy;
    }
    const res = await this.client.get(url, { __skipCacheCheck__: true, ...(store ? {} : { __noStore__: true }) } as any);
    if (store) {
      try {
        await this.manager.setCachedData(url, 'GET', res.data, -1);
      } catch (e) {
        console.error('[Saved courses] copy not stored:', url, e);
      }
    }
    return res.data as T;
  }

  async savedTree(course: any, store = false): Promise<LoadedTree | null> {
    if (!course || !present(course.course_id)) return null;
    const stored = async () => {
      const r = await this.trees.get(course.course_id);
      return r ? completeStoredTree(r) : null;
    };
    if (!this.monitor.isOnline()) return stored();
    if (!course.tree_url) return null;
    try {
      const res = await this.client.get(course.tree_url, { headers: { 'x-skip-auth': 'true' } });
      const a = res.data ?? {};
      const tree = Array.isArray(a.tree) ? a.tree : [];
      const revision = pick(a.revision, course.revision);
      const title = pick(a.title, course.title);
      const thumbnail = pick(a.thumbnail, course.thumbnail);
      if (store && !(await this.trees.set(course.course_id, revision, title, thumbnail, tree))) {
        throw new TreeNotStored(course.course_id);
      }
      return { ...a, revision, title, thumbnail, tree };
    } catch (e) {
      if (e instanceof TreeNotStored) throw e;
      return stored();
    }
  }

  /** Trees and manifests of courses no longer used by any saved subject but `except`. */
  private async dropCourses(userId: number, courseIds: string[], keepFrom: SavedSubject[]) {
    const used = new Set(keepFrom.flatMap((s) => s.course_ids.map(String)));
    for (const id of courseIds) {
      if (used.has(String(id))) continue;
      await this.trees.delete(id);
      await this.manager.deleteCached(this.filesUrl(id)).catch(() => {});
    }
  }

  async saveSubject(userId: number, subject: SubjectInput, mode: SaveMode = 'all'): Promise<SaveResult> {
    const result: SaveResult = { saved: 0, failed: 0, partial: [] };
    if (!userId || !subject || !present(subject.sub_cat_id)) return result;
    if (!this.monitor.isOnline()) return { ...result, failed: 1 };
    let courses: any[];
    try {
      const answer = await this.fetchOrOffline(this.coursesUrl(subject.sub_cat_id), true);
      courses = Array.isArray(answer?.data) ? answer.data : [];
    } catch (e) {
      console.error('[Saved courses] course list not fetched:', e);
      return { ...result, failed: 1 };
    }
    const recorded: string[] = [];
    const missing: { course_id: unknown; title: unknown }[] = [];
    for (let i = 0; i < courses.length; i += 4) {
      const group = courses.slice(i, i + 4);
      const trees = await Promise.all(
        group.map(async (course) => {
          try {
            if (mode === 'changed') {
              const stored = await this.trees.get(course?.course_id);
              if (stored && stored.revision === String(course?.revision ?? '')) return completeStoredTree(stored);
            }
            return await this.savedTree(course, true);
          } catch {
            return null;
          }
        }),
      );
      for (let k = 0; k < group.length; k++) {
        const course = group[k];
        const tree = trees[k];
        if (!tree) {
          missing.push({ course_id: course?.course_id, title: course?.title });
          continue;
        }
        recorded.push(String(course.course_id));
        if (hasFiles(tree.tree)) {
          await this.fetchOrOffline(this.filesUrl(course.course_id), true).catch((e) =>
            console.error('[Saved courses] file manifest not stored:', course.course_id, e),
          );
        }
      }
    }
    const list = this.registry(userId);
    const before = list.find((s) => Number(s.sub_cat_id) === Number(subject.sub_cat_id));
    const others = list.filter((s) => s !== before);
    if (before) {
      const gone = before.course_ids.map(String).filter((id) => !recorded.includes(id));
      await this.dropCourses(userId, gone, others);
    }
    const entry: SavedSubject = {
      sub_cat_id: subject.sub_cat_id,
      class_id: String(subject.class_id ?? ''),
      class_name: subject.class_name,
      name: subject.name,
      thumbnail: subject.thumbnail,
      course_ids: recorded,
      saved_at: this.now(),
    };
    const at = before ? list.indexOf(before) : -1;
    if (at >= 0) list[at] = entry;
    else list.push(entry);
    this.writeRegistry(userId, list);
    result.saved = 1;
    if (missing.length) result.partial.push({ sub_cat_id: subject.sub_cat_id, name: subject.name, missingCourses: missing });
    this.changed();
    return result;
  }

  async saveSubjects(
    userId: number,
    subjects: SubjectInput[],
    mode: SaveMode = 'all',
    progress?: (done: number, total: number, name: string) => void,
  ): Promise<SaveResult> {
    const total: SaveResult = { saved: 0, failed: 0, partial: [] };
    let done = 0;
    for (const s of subjects) {
      const r = await this.saveSubject(userId, s, mode);
      total.saved += r.saved;
      total.failed += r.failed;
      total.partial.push(...r.partial);
      progress?.(++done, subjects.length, s.name);
    }
    this.changed();
    return total;
  }

  async refreshSavedSubject(userId: number, subjectId: number, mode: SaveMode = 'all'): Promise<boolean> {
    const entry = this.registry(userId).find((s) => Number(s.sub_cat_id) === Number(subjectId));
    if (!entry || !this.monitor.isOnline()) return false;
    return (await this.saveSubject(userId, entry, mode)).saved === 1;
  }

  async removeSavedSubject(userId: number, subjectId: number): Promise<void> {
    const list = this.registry(userId);
    const entry = list.find((s) => Number(s.sub_cat_id) === Number(subjectId));
    const others = list.filter((s) => s !== entry);
    if (entry) await this.dropCourses(userId, entry.course_ids.map(String), others);
    await this.manager.deleteCached(this.coursesUrl(subjectId)).catch(() => {});
    this.writeRegistry(userId, others);
    this.changed();
  }

  async statuses(userId: number, subjectIds: number[]): Promise<Record<string, { saved: boolean; age: number | null; courses: number }>> {
    const list = this.registry(userId);
    const out: Record<string, { saved: boolean; age: number | null; courses: number }> = {};
    for (const id of subjectIds) {
      const entry = list.find((s) => Number(s.sub_cat_id) === Number(id));
      if (!entry) {
        out[String(id)] = { saved: false, age: null, courses: 0 };
        continue;
      }
      let at = entry.saved_at;
      try {
        const e = await this.manager.getCacheEntry(this.coursesUrl(id));
        if (e) at = e.timestamp;
      } catch {
        // the registry's time
      }
      out[String(id)] = { saved: true, age: this.now() - at, courses: entry.course_ids.length };
    }
    return out;
  }

  isStale(age: number | null | undefined): boolean {
    return typeof age === 'number' && age > staleAfterMs;
  }

  async versionReset(userId: number): Promise<{ reset: boolean; subjectsDropped: number }> {
    let stored: string | null;
    try {
      stored = localStorage.getItem(savedVersionKey);
    } catch {
      return { reset: false, subjectsDropped: 0 };
    }
    if (stored === savedVersion) return { reset: false, subjectsDropped: 0 };
    const list = this.registry(userId);
    for (const id of new Set(list.flatMap((s) => s.course_ids.map(String)))) await this.trees.delete(id);
    try {
      await this.manager.pruneOlderThan(this.now() + 1, [coursesPattern, filesPattern]);
    } catch (e) {
      console.error('[Saved courses] old copies not removed:', e);
    }
    this.writeRegistry(userId, []);
    localStorage.setItem(savedVersionKey, savedVersion);
    this.changed();
    return { reset: stored !== null, subjectsDropped: list.length };
  }

  async retentionSweep(userId: number): Promise<number> {
    const removed = await this.manager.pruneOlderThan(this.now() - savedRetentionMs, [coursesPattern, filesPattern]);
    const list = this.registry(userId);
    const kept: SavedSubject[] = [];
    const dropped: SavedSubject[] = [];
    for (const s of list) ((await this.manager.hasCache(this.coursesUrl(s.sub_cat_id))) ? kept : dropped).push(s);
    if (dropped.length) {
      await this.dropCourses(userId, dropped.flatMap((s) => s.course_ids.map(String)), kept);
      this.writeRegistry(userId, kept);
      this.changed();
    }
    return removed;
  }
}

export const savedSubjects = new SavedSubjects();
