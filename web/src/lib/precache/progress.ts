// How far the learner course walk got, per user: one completion row per subject and a status.
import { createCacheProgressDatabase } from '@/lib/db/files';
import type { LazyDatabase } from '@/lib/db/lazy';

export interface UserCacheStatus {
  user_id: number;
  total_courses: number;
  cached_courses: number;
  is_complete: boolean;
  last_updated: number;
}

export class CacheProgressTracker {
  constructor(
    private readonly file: LazyDatabase = createCacheProgressDatabase(),
    private readonly now: () => number = Date.now,
  ) {}

  async markCourseCached(userId: number, subjectId: number): Promise<void> {
    const db = await this.file.open();
    try {
      await db.execute(
        "INSERT OR REPLACE INTO cache_progress (user_id, course_id, section_id, cached_at, status) VALUES ($1, $2, NULL, $3, 'completed')",
        [userId, subjectId, this.now()],
      );
    } catch (e) {
      console.warn('[Walk] completion not recorded:', e);
    }
  }

  async isCourseCached(userId: number, subjectId: number): Promise<boolean> {
    const db = await this.file.open();
    try {
      const [{ n }] = await db.select<{ n: number }>(
        "SELECT COUNT(*) AS n FROM cache_progress WHERE user_id = $1 AND course_id = $2 AND section_id IS NULL AND status = 'completed'",
        [userId, subjectId],
      );
      return n > 0;
    } catch {
      return false;
    }
  }

  async getCachedCourses(userId: number): Promise<number[]> {
    const db = await this.file.open();
    try {
      const rows = await db.select<{ course_id: number }>(
        "SELECT DISTINCT course_id FROM cache_progress WHERE user_id = $1 AND section_id IS NULL AND status = 'completed'",
        [userId],
      );
      return rows.map((r) => Number(r.course_id));
    } catch {
      return [];
    }
  }

  async updateUserStatus(userId: number, total: number, cached: number, complete: boolean): Promise<void> {
    const db = await this.file.open();
    try {
      await db.execute(
        'INSERT OR REPLACE INTO user_cache_status (user_id, total_courses, cached_courses, is_complete, last_updated) VALUES ($1, $2, $3, $4, $5)',
        [userId, total, cached, complete ? 1 : 0, this.now()],
      );
    } catch (e) {
      console.warn('[Walk] status not recorded:', e);
    }
  }

  async getUserStatus(userId: number): Promise<UserCacheStatus | null> {
    const db = await this.file.open();
    try {
      const rows = await db.select<any>('SELECT * FROM user_cache_status WHERE user_id = $1', [userId]);
      if (!rows.length) return null;
      const r = rows[0];
      return {
        user_id: Number(r.user_id),
        total_courses: Number(r.total_courses),
        cached_courses: Number(r.cached_courses),
        is_complete: Number(r.is_complete) === 1,
        last_updated: Number(r.last_updated),
      };
    } catch {
      return null;
    }
  }

  async isUserCacheComplete(userId: number): Promise<boolean> {
    return (await this.getUserStatus(userId))?.is_complete ?? false;
  }

  async clearUserProgress(userId: number): Promise<void> {
    const db = await this.file.open();
    try {
      await db.execute('DELETE FROM cache_progress WHERE user_id = $1', [userId]);
      await db.execute('DELETE FROM user_cache_status WHERE user_id = $1', [userId]);
    } catch (e) {
      console.warn('[Walk] progress not cleared:', e);
    }
  }

  async clearAllProgress(): Promise<void> {
    const db = await this.file.open();
    try {
      await db.execute('DELETE FROM cache_progress');
      await db.execute('DELETE FROM user_cache_status');
    } catch (e) {
      console.warn('[Walk] progress not cleared:', e);
    }
  }
}

export const cacheProgressTracker = new CacheProgressTracker();
