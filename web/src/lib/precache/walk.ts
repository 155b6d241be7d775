// The learner course walk: every subject, its courses and their trees, fetched ahead so the
// courses open offline. Completed subjects are recorded, so a cut-off walk resumes.
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { apiBase } from '@/lib/config';
import { decodeTokenPayload, getAuthToken } from '@/lib/auth/token';
import { cacheManager as defaultManager, type CacheManager } from '@/lib/cache/cacheManager';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { cacheProgressTracker as defaultProgress, type CacheProgressTracker } from './progress';
import { courseTreeCache as defaultTrees, type CourseTreeCache } from './courseTreeCache';
import { imageCache as defaultImages, type ImageCache } from './imageCache';
import { labsSnapshot as defaultLabs, type LabsSnapshot } from './labsSnapshot';
import { labIdsOfTree, loadCourseTree } from './trees';

export const walkVersion = '4';
export const walkVersionKey = 'cache_prefetch_version';

export interface WalkDeps {
  client?: AxiosInstance;
  manager?: CacheManager;
  monitor?: ConnectivityMonitor;
  progress?: CacheProgressTracker;
  trees?: CourseTreeCache;
  images?: ImageCache;
  labs?: LabsSnapshot;
  api?: string;
  claims?: () => Record<string, unknown> | null;
  /** Brings the downloaded offline labs up to date; started, not awaited. */
  refreshLabs?: () => Promise<unknown>;
}

function categories(v: unknown): unknown[] {
  if (Array.isArray(v)) return v;
  if (typeof v === 'string') {
    try {
      const p = JSON.parse(v);
      return Array.isArray(p) ? p : [];
    } catch {
      return [];
    }
  }
  return [];
}

export class CourseWalk {
  #running = false;
  private readonly d: Required<Omit<WalkDeps, 'refreshLabs'>> & Pick<WalkDeps, 'refreshLabs'>;

  constructor(d: WalkDeps = {}) {
    this.d = {
      client: d.client ?? httpClient,
      manager: d.manager ?? defaultManager,
      monitor: d.monitor ?? connectivity,
      progress: d.progress ?? defaultProgress,
      trees: d.trees ?? defaultTrees,
      images: d.images ?? defaultImages,
      labs: d.labs ?? defaultLabs,
      api: d.api ?? apiBase,
      claims: d.claims ?? (() => decodeTokenPayload(getAuthToken())),
      refreshLabs: d.refreshLabs,
    };
  }

  isRunning(): boolean {
    return this.#running;
  }

  async run(): Promise<void> {
    if (this.#running) return;
    this.#running = true;
    const started = Date.now();
    let requests = 0;
    try {
      const { client, manager, monitor, progress, api } = this.d;
      const claims = this.d.claims() ?? {};
      const userId = Number(claims.user_id);
      if (!Number.isFinite(userId) || userId <= 0) {
        console.warn('[Walk] no user in the sign-in token; nothing fetched');
        return;
      }
      if (!monitor.isOnline()) return;
      console.info(`[Walk] starting for user ${userId}, categories ${JSON.stringify(categories(claims.category_id))}`);

      let sameVersion = false;
      try {
        sameVersion = localStorage.getItem(walkVersionKey) === walkVersion;
      } catch {
        // treated as another version
      }
      if (!sameVersion) {
        try {
          await progress.clearUserProgress(userId);
        } catch (e) {
          console.warn('[Walk] progress not cleared:', e);
        }
      }
      let refresh = false;
      if (sameVersion && (await progress.getUserStatus(userId))?.is_complete) {
        let cached: unknown = null;
        try {
          cached = await manager.getCachedData(`${api}/student/coursesv2/subjects`);
        } catch {
          cached = null;
        }
        if (cached && (cached as any).data) refresh = true;
        else await progress.clearAllProgress();
      }

      requests++;
      await client.get(`${api}/student/coursesv2/dashboard`).catch(() => {});
      let groups: any[] = [];
      let listed = true;
      try {
        requests++;
        const res = await client.get(`${api}/student/coursesv2/subjects`);
        groups = Array.isArray(res.data?.data) ? res.data.data : [];
      } catch {
        groups = [];
        listed = false;
      }
      const subjects: number[] = [];
      const thumbnails: string[] = [];
      for (const g of groups) {
        for (const s of Array.isArray(g?.sub_categories) ? g.sub_categories : []) {
          if (s?.thumbnail) thumbnails.push(String(s.thumbnail));
          if (s?.sub_category_id !== undefined && s?.sub_category_id !== null) subjects.push(Number(s.sub_category_id));
        }
      }
      if (!refresh) await progress.updateUserStatus(userId, subjects.length, 0, false);
      void this.d.images.cacheMany(thumbnails);

      let trees = 0;
      let sections = 0;
      const labIds: number[] = [];
      for (const subject of subjects) {
        try {
          if (!refresh && (await progress.isCourseCached(userId, subject))) continue;
          requests++;
          const res = await client.get(`${api}/student/coursesv2/subject/courses`, { params: { sub_category_id: subject } });
          for (const course of Array.isArray(res.data?.data) ? res.data.data : []) {
            requests++;
            const tree = await loadCourseTree(course?.course_id, course?.tree_url, course?.revision, course?.title, {
              client,
              monitor,
              trees: this.d.trees,
              mustStore: true,
            });
            if (!tree) continue;
            trees++;
            sections += tree.tree.length;
            for (const id of labIdsOfTree(tree.tree)) if (!labIds.includes(id)) labIds.push(id);
          }
          await progress.markCourseCached(userId, subject);
          const done = (await progress.getCachedCourses(userId)).length;
          if (!refresh) await progress.updateUserStatus(userId, subjects.length, done, false);
        } catch (e) {
          console.warn(`[Walk] subject ${subject} failed; it stays incomplete:`, e);
        }
      }
      if (labIds.length) {
        try {
          await this.d.labs.storeLabRows(labIds);
        } catch (e) {
          console.warn('[Walk] lab rows not stored:', e);
        }
      }
      if (this.d.refreshLabs) this.d.refreshLabs().catch((e) => console.warn('[Walk] offline labs not refreshed:', e));

      const completed = (await progress.getCachedCourses(userId)).filter((id) => subjects.includes(id)).length;
      // a subject list that could not be fetched is no proof that nothing is left to fetch
      const complete = listed && completed === subjects.length;
      await progress.updateUserStatus(userId, subjects.length, completed, complete);
      if (complete) localStorage.setItem(walkVersionKey, walkVersion);
      console.info(
        `[Walk] ${requests} requests, ${trees} trees, ${sections} top-level sections in ${Date.now() - started} ms; ${completed}/${subjects.length} subjects complete` +
          (complete ? '' : '; the rest resumes on the next sign-in'),
      );
    } catch (e) {
      console.warn('[Walk] stopped:', e);
    } finally {
      this.#running = false;
    }
  }
}

export const courseWalk = new CourseWalk();

/** The learner course walk; a second call while one runs returns at once. */
export const autoDownloadUserCache = () => courseWalk.run();
