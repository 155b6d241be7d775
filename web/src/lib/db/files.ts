// The interface's SQLite files: each opener runs its schema, metadata rows, migrations and
// open-time upkeep. The stores built on them hold one opener each for the page load.
import { LazyDatabase, run } from './lazy';
import type { Database } from './sql';
import * as schema from './schema';

export const apiCacheVersion = '2.0.0';
const day = 86_400_000;
export const imageMaxIdleMs = 60 * day;

/** Statement that inserts a metadata row only when its key is missing. */
const insertMissing = (table: string) => `INSERT OR IGNORE INTO ${table} (key, value) VALUES ($1, $2)`;

async function apiCacheSetup(db: Database, now: () => number) {
  await run(db, schema.apiCacheSchema);
  const rows = await db.select<{ value: string }>('SELECT value FROM cache_metadata WHERE key = $1', ['version']);
  if (!rows.length) {
    await db.execute('INSERT OR REPLACE INTO cache_metadata (key, value) VALUES ($1, $2), ($3, $4)', [
      'version',
      apiCacheVersion,
      'last_cleanup',
      String(now()),
    ]);
  } else if (rows[0].value !== apiCacheVersion) {
    if (String(rows[0].value).startsWith('1.')) await db.execute('DELETE FROM api_cache');
    await db.execute('UPDATE cache_metadata SET value = $1 WHERE key = $2', [apiCacheVersion, 'version']);
  }
  // Signed links expire on the server; a stored copy of one is useless.
  await db.execute(
    "DELETE FROM api_cache WHERE instr(url, 'Signature=') > 0 OR instr(url, 'X-Amz-Signature=') > 0 OR instr(url, 'Key-Pair-Id=') > 0",
  );
}

/**
 * `cache.db` as the response cache opens it. A failure stays for the page load. `afterOpen`
 * takes the rest of the upkeep (sweep timer, memory map).
 */
export function createApiCacheDatabase(afterOpen?: (db: Database) => Promise<void>, now = Date.now) {
  return new LazyDatabase(
    'cache.db',
    async (db) => {
      await apiCacheSetup(db, now);
      await afterOpen?.(db);
    },
    'keep',
  );
}

/** `cache.db` as the assistant chat store opens it: its own load, tables and retention sweep. */
export function createAiChatDatabase(retention: (db: Database) => Promise<void>) {
  return new LazyDatabase(
    'cache.db',
    async (db) => {
      await run(db, schema.aiChatSchema);
      await retention(db);
    },
    'retry',
  );
}

export function createRequestQueueDatabase() {
  return new LazyDatabase('duzivev_requests.db', (db) => run(db, schema.requestQueueSchema), 'retry');
}

export function createGlobalCacheDatabase() {
  return new LazyDatabase(
    'global_cache.db',
    async (db) => {
      await run(db, schema.globalCacheSchema);
      const rows = await db.select('SELECT value FROM global_cache_metadata WHERE key = $1', ['version']);
      if (!rows.length) {
        await db.execute('INSERT OR REPLACE INTO global_cache_metadata (key, value) VALUES ($1, $2), ($3, $4), ($5, $6)', [
          'version',
          '1.0.0',
          'installed',
          '0',
          'last_update',
          '0',
        ]);
      }
    },
    'keep',
  );
}

export function createCacheProgressDatabase() {
  return new LazyDatabase('cache_progress.db', (db) => run(db, schema.cacheProgressSchema), 'retry');
}

export function createCourseTreesDatabase() {
  return new LazyDatabase(
    'course_trees_v2.db',
    async (db) => {
      await run(db, schema.courseTreeSchema);
      await db.execute(insertMissing('course_tree_metadata'), ['version', '1.0.0']);
    },
    'retry',
  );
}

export function createImageCacheDatabase(now = Date.now) {
  return new LazyDatabase(
    'cached_images.db',
    async (db) => {
      await run(db, schema.imageCacheSchema);
      await db.execute(insertMissing('image_metadata'), ['version', '1.0.0']);
      db.execute('DELETE FROM cached_images WHERE last_accessed < $1', [now() - imageMaxIdleMs]).catch((e) =>
        console.warn('Old cached images could not be removed:', e),
      );
    },
    'retry',
  );
}

/** One attempt per page load; after a failure the store keeps its marks in local storage. */
export function createAttendanceDatabase() {
  return new LazyDatabase('duzivev_attendance.db', (db) => run(db, schema.attendanceSchema), 'keep');
}

export function createQuizResultsDatabase() {
  return new LazyDatabase('duzivev_quiz_results.db', (db) => run(db, schema.quizResultsSchema), 'retry');
}

/** Migration steps of `duzivev_ide.db`, by number. */
const ideSteps: Record<number, (db: Database) => Promise<void>> = {
  1: async (db) => {
    await db.execute(schema.ideProjectsTable);
    const columns = await db.select<{ name: string }>('PRAGMA table_info(ide_projects)');
    const present = new Set(columns.map((c) => c.name));
    for (const [name, type] of schema.ideProjectsLateColumns) {
      if (!present.has(name)) await db.execute(`ALTER TABLE ide_projects ADD COLUMN ${name} ${type}`);
    }
    await run(db, schema.ideProjectsRest);
  },
};
export const ideSchemaVersion = Math.max(...Object.keys(ideSteps).map(Number));

/**
 * `duzivev_ide.db`. `legacyImport` is the one-time import of older saves; it runs while the
 * marker row is missing, and the marker is written only after it succeeded.
 */
export function createIdeDatabase(legacyImport?: (db: Database) => Promise<void>, now = Date.now) {
  return new LazyDatabase(
    'duzivev_ide.db',
    async (db) => {
      await db.execute(schema.ideMetaSchema);
      const stored = await db.select<{ value: string | null }>('SELECT value FROM ide_meta WHERE key = $1', ['schema_version']);
      const parsed = stored.length && stored[0].value !== null && /^\s*\d+\s*$/.test(stored[0].value) ? Number(stored[0].value) : 0;
      for (let step = parsed + 1; step <= ideSchemaVersion; step++) {
        await ideSteps[step](db);
        await db.execute('INSERT OR REPLACE INTO ide_meta (key, value) VALUES ($1, $2)', ['schema_version', String(step)]);
      }
      if (!legacyImport) return;
      const marker = await db.select('SELECT value FROM ide_meta WHERE key = $1', ['legacy_import_v1']);
      if (marker.length) return;
      try {
        await legacyImport(db);
        await db.execute('INSERT OR REPLACE INTO ide_meta (key, value) VALUES ($1, $2)', ['legacy_import_v1', String(now())]);
      } catch (e) {
        console.warn('Import of older IDE saves failed:', e);
      }
    },
    'retry',
  );
}

export function createPlacementContentDatabase() {
  return new LazyDatabase('placement_content.db', (db) => run(db, schema.placementContentSchema), 'retry');
}

/** After a failure the analytics queue uses local storage for the rest of the page load. */
export function createEventQueueDatabase() {
  return new LazyDatabase('analytics_events.db', (db) => run(db, schema.eventQueueSchema), 'keep');
}

/** Every file name, as the stores open them. */
export const databaseFiles = [
  'cache.db',
  'duzivev_requests.db',
  'global_cache.db',
  'cache_progress.db',
  'course_trees_v2.db',
  'cached_images.db',
  'duzivev_attendance.db',
  'duzivev_quiz_results.db',
  'duzivev_ide.db',
  'placement_content.db',
  'analytics_events.db',
] as const;
