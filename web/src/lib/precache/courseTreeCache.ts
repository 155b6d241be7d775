// Course trees kept for offline use, with every record read or written also held in memory.
// When the file cannot be opened, reads find nothing and writes are dropped.
import { createCourseTreesDatabase } from '@/lib/db/files';
import type { LazyDatabase } from '@/lib/db/lazy';

export interface CourseTreeRecord {
  courseId: string;
  revision: string;
  title: string;
  thumbnail: string;
  tree: unknown[];
  timestamp: number;
}

export class CourseTreeCache {
  readonly memory = new Map<string, CourseTreeRecord>();

  constructor(
    private readonly file: LazyDatabase = createCourseTreesDatabase(),
    private readonly now: () => number = Date.now,
  ) {}

  async get(courseId: string | number | null | undefined): Promise<CourseTreeRecord | null> {
    if (courseId === null || courseId === undefined || courseId === '') return null;
    const id = String(courseId);
    const hit = this.memory.get(id);
    if (hit) return hit;
    try {
      const db = await this.file.open();
      const rows = await db.select<{ course_id: string; revision: string; title: string; thumbnail: string; tree_json: string; timestamp: number }>(
        'SELECT * FROM course_trees WHERE course_id = $1',
        [id],
      );
      if (!rows.length) return null;
      const r = rows[0];
      let tree: unknown;
      try {
        tree = JSON.parse(r.tree_json);
      } catch {
        tree = [];
      }
      const record: CourseTreeRecord = {
        courseId: id,
        revision: String(r.revision),
        title: String(r.title),
        thumbnail: String(r.thumbnail ?? ''),
        tree: Array.isArray(tree) ? tree : [],
        timestamp: Number(r.timestamp),
      };
      this.memory.set(id, record);
      return record;
    } catch (e) {
      console.warn('[Course trees] read failed:', e);
      return null;
    }
  }

  /** True once the record is in the file; a failed write is logged and leaves only the memory copy. */
  async set(courseId: string | number | null | undefined, revision: unknown, title: unknown, thumbnail: unknown, tree: unknown): Promise<boolean> {
    if (courseId === null || courseId === undefined || courseId === '') return false;
    const id = String(courseId);
    const record: CourseTreeRecord = {
      courseId: id,
      revision: revision === undefined || revision === null ? '' : String(revision),
      title: title === undefined || title === null ? '' : String(title),
      thumbnail: thumbnail === undefined || thumbnail === null ? '' : String(thumbnail),
      tree: Array.isArray(tree) ? tree : [],
      timestamp: this.now(),
    };
    this.memory.set(id, record);
    try {
      const db = await this.file.open();
      await db.execute(
        'INSERT OR REPLACE INTO course_trees (course_id, revision, title, thumbnail, tree_json, timestamp) VALUES ($1, $2, $3, $4, $5, $6)',
        [id, record.revision, record.title, record.thumbnail, JSON.stringify(record.tree), record.timestamp],
      );
      return true;
    } catch (e) {
      console.warn('[Course trees] tree not stored:', id, e);
      return false;
    }
  }

  async delete(courseId: string | number): Promise<void> {
    const id = String(courseId);
    this.memory.delete(id);
    try {
      const db = await this.file.open();
      await db.execute('DELETE FROM course_trees WHERE course_id = $1', [id]);
    } catch (e) {
      console.warn('[Course trees] tree not deleted:', id, e);
    }
  }
}

export const courseTreeCache = new CourseTreeCache();
