import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestBridge, type TestBridge } from '../support/bridge';
import * as files from '@/lib/db/files';
import { Database } from '@/lib/db/sql';
import type { LazyDatabase } from '@/lib/db/lazy';

let bridge: TestBridge;
beforeEach(async () => {
  bridge = await installTestBridge();
});

// Column: "name TYPE" then flags: nn (NOT NULL), pk (primary key position), =default.
const tables: Record<string, [() => LazyDatabase, Record<string, string[]>]> = {
  'cache.db (responses)': [
    () => files.createApiCacheDatabase(),
    {
      api_cache: [
        'id INTEGER pk1',
        'user_id INTEGER nn',
        'role_id INTEGER nn',
        'url TEXT nn',
        "method TEXT nn ='GET'",
        'response_data TEXT nn',
        'category TEXT nn',
        'timestamp INTEGER nn',
        'ttl INTEGER nn',
        'size INTEGER nn',
        'last_accessed INTEGER nn',
        "version TEXT nn ='2.0.0'",
      ],
      cache_metadata: ['key TEXT pk1', 'value TEXT nn'],
    },
  ],
  'cache.db (assistant)': [
    () => files.createAiChatDatabase(async () => {}),
    {
      ai_chats: [
        'id TEXT pk1',
        'user_id TEXT nn',
        'language_id INTEGER nn',
        "title TEXT nn =''",
        "title_source TEXT nn ='fallback'",
        'created_at INTEGER nn',
        'updated_at INTEGER nn',
        'message_count INTEGER nn =0',
        'summary TEXT',
        'summary_covered INTEGER nn =0',
      ],
      ai_messages: ['id TEXT pk1', 'chat_id TEXT nn', 'seq INTEGER nn', 'role TEXT nn', "text TEXT nn =''", 'created_at INTEGER nn'],
      ai_meta: ['key TEXT pk1', 'value INTEGER nn'],
    },
  ],
  'duzivev_requests.db': [
    files.createRequestQueueDatabase,
    {
      request_queue: [
        'id INTEGER pk1',
        'user_id INTEGER nn',
        'url TEXT nn',
        'method TEXT nn',
        'headers TEXT nn',
        'body TEXT',
        'timestamp INTEGER nn',
        "status TEXT ='pending'",
        'retry_count INTEGER =0',
        'last_error TEXT',
        "created_at INTEGER nn =strftime('%s', 'now') * 1000",
      ],
    },
  ],
  'global_cache.db': [
    files.createGlobalCacheDatabase,
    {
      global_cache: ['id INTEGER pk1', 'endpoint TEXT nn', 'response_data TEXT nn', 'timestamp INTEGER nn', 'last_checked INTEGER nn'],
      global_cache_metadata: ['key TEXT pk1', 'value TEXT nn'],
    },
  ],
  'cache_progress.db': [
    files.createCacheProgressDatabase,
    {
      cache_progress: ['id INTEGER pk1', 'user_id INTEGER nn', 'course_id INTEGER nn', 'section_id INTEGER', 'cached_at INTEGER nn', "status TEXT ='completed'"],
      user_cache_status: ['user_id INTEGER pk1', 'total_courses INTEGER nn', 'cached_courses INTEGER nn', 'is_complete INTEGER =0', 'last_updated INTEGER nn'],
    },
  ],
  'course_trees_v2.db': [
    files.createCourseTreesDatabase,
    {
      course_trees: ['course_id TEXT pk1', 'revision TEXT nn', 'title TEXT nn', "thumbnail TEXT nn =''", 'tree_json TEXT nn', 'timestamp INTEGER nn'],
      course_tree_metadata: ['key TEXT pk1', 'value TEXT nn'],
    },
  ],
  'cached_images.db': [
    () => files.createImageCacheDatabase(),
    {
      cached_images: [
        'id INTEGER pk1',
        'url TEXT nn',
        'data_url TEXT nn',
        "mime_type TEXT nn ='image/jpeg'",
        'file_size INTEGER nn',
        'timestamp INTEGER nn',
        'last_accessed INTEGER nn',
      ],
      image_metadata: ['key TEXT pk1', 'value TEXT nn'],
    },
  ],
  'duzivev_attendance.db': [
    files.createAttendanceDatabase,
    {
      pending_attendance: [
        'id INTEGER pk1',
        'user_id INTEGER nn',
        'lecture_id TEXT nn',
        'student_id INTEGER nn',
        "student_name TEXT nn =''",
        'is_present INTEGER nn',
        'reason TEXT',
        "server_attendance_id TEXT nn =''",
        'category_id INTEGER nn =0',
        "category_name TEXT nn =''",
        'sub_category_id INTEGER nn =0',
        "sub_category_name TEXT nn =''",
        "division_id TEXT nn =''",
        "division_name TEXT nn =''",
        'updated_at INTEGER nn',
        "status TEXT nn ='pending'",
        'retry_count INTEGER nn =0',
        'last_error TEXT',
      ],
    },
  ],
  'duzivev_quiz_results.db': [
    files.createQuizResultsDatabase,
    {
      pending_quiz_results: [
        'id INTEGER pk1',
        'quiz_id INTEGER nn',
        'user_id INTEGER nn',
        'total_questions INTEGER nn',
        'correct_answers INTEGER nn',
        'timestamp INTEGER nn',
        'synced INTEGER =0',
      ],
    },
  ],
  'duzivev_ide.db': [
    () => files.createIdeDatabase(),
    {
      ide_projects: [
        'local_id TEXT pk1',
        'user_id INTEGER',
        'language_id INTEGER nn',
        'project_name TEXT nn',
        "code TEXT nn =''",
        "stdin TEXT nn =''",
        'keep_on_device INTEGER nn =1',
        'sync_enabled INTEGER nn =0',
        'server_id TEXT',
        'synced_hash TEXT',
        'claimed_from TEXT',
        'code_cleared INTEGER nn =0',
        'local_rev INTEGER nn =1',
        "sync_status TEXT nn ='local'",
        'pending_delete INTEGER nn =0',
        'last_error TEXT',
        'retry_count INTEGER nn =0',
        'next_retry_at INTEGER nn =0',
        'pushed_fingerprints TEXT',
        'created_at INTEGER nn',
        'updated_at INTEGER nn',
      ],
      ide_settings: ['user_id INTEGER pk1', "conflict_policy TEXT nn ='keep_both'", 'default_sync INTEGER nn =0'],
      ide_meta: ['key TEXT pk1', 'value TEXT'],
    },
  ],
  'placement_content.db': [
    files.createPlacementContentDatabase,
    {
      responses: ['version TEXT nn pk1', 'key TEXT nn pk2', 'body TEXT nn'],
      questions: ['version TEXT nn pk1', 'kind TEXT nn pk2', 'id TEXT nn pk3', 'body TEXT nn'],
      meta: ['key TEXT pk1', 'value TEXT nn'],
    },
  ],
  'analytics_events.db': [
    files.createEventQueueDatabase,
    {
      event_queue: ['id INTEGER pk1', 'uuid TEXT nn', 'user_id INTEGER nn', 'payload TEXT nn', 'created_at INTEGER nn', 'retry_count INTEGER nn =0'],
    },
  ],
};

interface Column {
  name: string;
  type: string;
  notnull: number;
  dflt_value: string | null;
  pk: number;
}

function describeColumn(c: Column): string {
  return [`${c.name} ${c.type}`, c.notnull ? 'nn' : '', c.pk ? `pk${c.pk}` : '', c.dflt_value === null ? '' : `=${c.dflt_value.replace(/^\((.*)\)$/, '$1')}`]
    .filter(Boolean)
    .join(' ');
}

const canonical = (spec: string) => {
  const m = spec.match(/^(\S+ \S+)((?: nn)?)((?: pk\d)?)((?: =.*)?)$/)!;
  return [m[1], m[2].trim(), m[3].trim(), m[4].trim()].filter(Boolean).join(' ');
};

async function indexes(db: Database, table: string) {
  const list = await db.select<{ name: string }>(`PRAGMA index_list(${table})`);
  const out: Record<string, string> = {};
  for (const ix of list.filter((i) => !i.name.startsWith('sqlite_autoindex'))) {
    const cols = await db.select<{ name: string; desc: number }>(`PRAGMA index_xinfo(${ix.name})`);
    out[ix.name] = cols
      .filter((c: any) => c.key)
      .map((c) => `${c.name}${c.desc ? ' DESC' : ''}`)
      .join(',');
  }
  return out;
}

describe('the eleven files', () => {
  it('every store names its file', () => {
    const opened = new Set(Object.values(tables).map(([make]) => make().file));
    expect([...opened].sort()).toEqual([...files.databaseFiles].sort());
  });

  it.each(Object.entries(tables))('%s has the columns of its tables', async (_, [make, expected]) => {
    const lazy = make();
    const db = await lazy.open();
    for (const [table, columns] of Object.entries(expected)) {
      const got = await db.select<Column>(`PRAGMA table_info(${table})`);
      expect(got.map(describeColumn), table).toEqual(columns.map(canonical));
    }
  });

  it.each([
    ['cache.db', () => files.createApiCacheDatabase(), 'api_cache', { idx_user_url: 'user_id,url', idx_category: 'category', idx_timestamp: 'timestamp', idx_role_id: 'role_id' }],
    ['cache.db', () => files.createAiChatDatabase(async () => {}), 'ai_chats', { idx_ai_chats_user_lang: 'user_id,language_id,updated_at DESC' }],
    ['cache.db', () => files.createAiChatDatabase(async () => {}), 'ai_messages', { idx_ai_messages_chat: 'chat_id,seq' }],
    ['duzivev_requests.db', files.createRequestQueueDatabase, 'request_queue', { idx_user_status: 'user_id,status,timestamp', idx_timestamp: 'timestamp' }],
    ['global_cache.db', files.createGlobalCacheDatabase, 'global_cache', { idx_global_cache_endpoint: 'endpoint' }],
    ['cache_progress.db', files.createCacheProgressDatabase, 'cache_progress', { idx_user_course: 'user_id,course_id' }],
    ['cached_images.db', () => files.createImageCacheDatabase(), 'cached_images', { idx_image_url: 'url' }],
    ['duzivev_attendance.db', files.createAttendanceDatabase, 'pending_attendance', { idx_att_user_lecture: 'user_id,lecture_id' }],
    ['duzivev_quiz_results.db', files.createQuizResultsDatabase, 'pending_quiz_results', { idx_user_synced: 'user_id,synced' }],
    ['duzivev_ide.db', () => files.createIdeDatabase(), 'ide_projects', { idx_ide_user_lang: 'user_id,language_id', idx_ide_sync: 'sync_enabled,sync_status' }],
    ['analytics_events.db', files.createEventQueueDatabase, 'event_queue', { idx_event_user_created: 'user_id,created_at' }],
  ])('%s: indexes of %s', async (_, make, table, expected) => {
    expect(await indexes(await make().open(), table)).toEqual(expected);
  });

  it.each([
    ['api_cache', () => files.createApiCacheDatabase(), ['user_id', 'url', 'method']],
    ['cache_progress', files.createCacheProgressDatabase, ['user_id', 'course_id', 'section_id']],
    ['pending_attendance', files.createAttendanceDatabase, ['user_id', 'lecture_id', 'student_id']],
    ['pending_quiz_results', files.createQuizResultsDatabase, ['quiz_id', 'user_id', 'timestamp']],
    ['global_cache', files.createGlobalCacheDatabase, ['endpoint']],
    ['cached_images', () => files.createImageCacheDatabase(), ['url']],
    ['event_queue', files.createEventQueueDatabase, ['uuid']],
  ])('%s is unique on %j', async (table, make, columns) => {
    const db = await make().open();
    const list = await db.select<{ name: string; unique: number; origin: string }>(`PRAGMA index_list(${table})`);
    const uniques = [];
    for (const ix of list.filter((i) => i.unique && i.origin === 'u')) {
      uniques.push((await db.select<{ name: string }>(`PRAGMA index_info(${ix.name})`)).map((c) => c.name));
    }
    expect(uniques).toEqual([columns]);
  });

  it('the request queue stamps rows in whole seconds times 1000', async () => {
    const db = await files.createRequestQueueDatabase().open();
    await db.execute('INSERT INTO request_queue (user_id, url, method, headers, timestamp) VALUES ($1, $2, $3, $4, $5)', [1, '/x', 'POST', '{}', 5]);
    const [row] = await db.select<{ created_at: number; status: string; retry_count: number }>('SELECT created_at, status, retry_count FROM request_queue');
    expect(row.created_at % 1000).toBe(0);
    expect(Math.abs(row.created_at - Date.now())).toBeLessThan(600_000);
    expect([row.status, row.retry_count]).toEqual(['pending', 0]);
  });
});

describe('opening', () => {
  it('concurrent first uses share one load and one schema run', async () => {
    const lazy = files.createCourseTreesDatabase();
    const [a, b, c] = await Promise.all([lazy.open(), lazy.open(), lazy.open()]);
    expect(a).toBe(b);
    expect(b).toBe(c);
    expect(bridge.callsOf('plugin:sql|load')).toEqual([{ cmd: 'plugin:sql|load', args: { db: 'sqlite:course_trees_v2.db' } }]);
    expect(bridge.callsOf('plugin:sql|execute').filter((x) => x.args.query.includes('CREATE TABLE'))).toHaveLength(2);
    await lazy.open();
    expect(bridge.callsOf('plugin:sql|load')).toHaveLength(1);
  });

  it.each([
    ['retry', files.createQuizResultsDatabase, 2],
    ['keep', files.createGlobalCacheDatabase, 1],
    ['keep', files.createAttendanceDatabase, 1],
    ['keep', () => files.createApiCacheDatabase(), 1],
    ['keep', files.createEventQueueDatabase, 1],
    ['retry', files.createRequestQueueDatabase, 2],
  ])('a failed open is %s: loads after two uses = %i', async (_, make, loads) => {
    const realLoad = bridge.commands['plugin:sql|load'];
    bridge.commands['plugin:sql|load'] = () => {
      throw 'unable to open database file';
    };
    const lazy = make();
    await expect(lazy.open()).rejects.toBe('unable to open database file');
    bridge.commands['plugin:sql|load'] = realLoad;
    const second = lazy.open();
    if (loads === 2) await expect(second).resolves.toBeInstanceOf(Database);
    else await expect(second).rejects.toBe('unable to open database file');
    expect(bridge.callsOf('plugin:sql|load')).toHaveLength(loads);
  });

  it('a statement error rejects with the plug-in text', async () => {
    const db = await Database.load('sqlite:x.db');
    await expect(db.execute('SELEC 1')).rejects.toMatch(/syntax error/);
  });
});

describe('metadata rows', () => {
  it.each([
    ['global_cache.db', files.createGlobalCacheDatabase, 'global_cache_metadata', { version: '1.0.0', installed: '0', last_update: '0' }],
    ['course_trees_v2.db', files.createCourseTreesDatabase, 'course_tree_metadata', { version: '1.0.0' }],
    ['cached_images.db', () => files.createImageCacheDatabase(), 'image_metadata', { version: '1.0.0' }],
    ['duzivev_ide.db', () => files.createIdeDatabase(), 'ide_meta', { schema_version: '1' }],
  ])('%s starts with its rows and keeps changed ones on the next open', async (_, make, table, rows) => {
    const db = await make().open();
    const read = async () => Object.fromEntries((await db.select<{ key: string; value: string }>(`SELECT key, value FROM ${table}`)).map((r) => [r.key, r.value]));
    expect(await read()).toEqual(rows);
    const [first] = Object.keys(rows).filter((k) => k !== 'version' && k !== 'schema_version').concat('x');
    await db.execute(`INSERT OR REPLACE INTO ${table} (key, value) VALUES ($1, $2)`, [first, '1']);
    await make().open();
    expect((await read())[first]).toBe('1');
  });

  it('the response cache writes its version and the first cleanup time', async () => {
    const db = await files.createApiCacheDatabase(undefined, () => 1234).open();
    expect(await db.select('SELECT key, value FROM cache_metadata ORDER BY key')).toEqual([
      { key: 'last_cleanup', value: '1234' },
      { key: 'version', value: '2.0.0' },
    ]);
  });
});

describe('response cache upkeep at open', () => {
  const row = (url: string) => [1, 3, url, 'GET', '{}', 'c', 1, -1, 2, 1];
  async function seed(version: string | null, urls: string[]) {
    const db = await Database.load('sqlite:cache.db');
    const first = files.createApiCacheDatabase();
    await first.open();
    await db.execute('DELETE FROM cache_metadata');
    if (version !== null) await db.execute('INSERT INTO cache_metadata (key, value) VALUES ($1, $2)', ['version', version]);
    for (const u of urls) {
      await db.execute(
        'INSERT INTO api_cache (user_id, role_id, url, method, response_data, category, timestamp, ttl, size, last_accessed) VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10)',
        row(u),
      );
    }
    return db;
  }
  const urls = async (db: Database) => (await db.select<{ url: string }>('SELECT url FROM api_cache ORDER BY id')).map((r) => r.url);
  const version = async (db: Database) => (await db.select<{ value: string }>('SELECT value FROM cache_metadata WHERE key = $1', ['version']))[0]?.value;

  it.each([
    ['1.4.2', []],
    ['1.', []],
    ['0.9', ['/a', '/b']],
    ['3.0.0', ['/a', '/b']],
    ['2.0.0', ['/a', '/b']],
  ])('stored version %s leaves %j', async (stored, kept) => {
    const db = await seed(stored, ['/a', '/b']);
    await files.createApiCacheDatabase().open();
    expect(await urls(db)).toEqual(kept);
    expect(await version(db)).toBe('2.0.0');
  });

  it('a missing version is written without emptying the table', async () => {
    const db = await seed(null, ['/a']);
    await files.createApiCacheDatabase().open();
    expect(await urls(db)).toEqual(['/a']);
    expect(await version(db)).toBe('2.0.0');
  });

  it('signed links are dropped even when fresh', async () => {
    const db = await seed('2.0.0', [
      '/file?X-Amz-Signature=abc',
      '/cdn?Key-Pair-Id=K&Policy=p',
      '/doc?Signature=z',
      '/plain?sig=1',
      '/a_b%c',
    ]);
    await files.createApiCacheDatabase().open();
    expect(await urls(db)).toEqual(['/plain?sig=1', '/a_b%c']);
  });

  it('hands the opened file to the rest of the upkeep once', async () => {
    const after = vi.fn(async () => {});
    const lazy = files.createApiCacheDatabase(after);
    await Promise.all([lazy.open(), lazy.open()]);
    expect(after).toHaveBeenCalledTimes(1);
  });
});

describe('image cache upkeep', () => {
  it('removes images not read for 60 days', async () => {
    const now = 10_000_000_000;
    const db = await files.createImageCacheDatabase(() => now).open();
    const put = (url: string, last: number) =>
      db.execute('INSERT INTO cached_images (url, data_url, file_size, timestamp, last_accessed) VALUES ($1, $2, $3, $4, $5)', [url, 'data:,', 1, 0, last]);
    await put('old', now - files.imageMaxIdleMs - 1);
    await put('edge', now - files.imageMaxIdleMs);
    await put('new', now);
    await files.createImageCacheDatabase(() => now).open();
    await vi.waitFor(async () => expect((await db.select<{ url: string }>('SELECT url FROM cached_images ORDER BY id')).map((r) => r.url)).toEqual(['edge', 'new']));
  });
});

describe('IDE file migrations', () => {
  const olderLayout = `CREATE TABLE ide_projects (local_id TEXT PRIMARY KEY, user_id INTEGER, language_id INTEGER NOT NULL,
    project_name TEXT NOT NULL, code TEXT NOT NULL DEFAULT '', stdin TEXT NOT NULL DEFAULT '', keep_on_device INTEGER NOT NULL DEFAULT 1,
    sync_enabled INTEGER NOT NULL DEFAULT 0, server_id TEXT, synced_hash TEXT, claimed_from TEXT, code_cleared INTEGER NOT NULL DEFAULT 0,
    local_rev INTEGER NOT NULL DEFAULT 1, sync_status TEXT NOT NULL DEFAULT 'local', pending_delete INTEGER NOT NULL DEFAULT 0,
    last_error TEXT, retry_count INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL)`;

  it.each([
    ['no schema version', null],
    ['a schema version that is not a number', 'abc'],
    ['schema version 0', '0'],
  ])('an older file with %s gains the late columns and keeps its rows', async (_, stored) => {
    const raw = await Database.load('sqlite:duzivev_ide.db');
    await raw.execute(olderLayout);
    await raw.execute("INSERT INTO ide_projects (local_id, language_id, project_name, created_at, updated_at) VALUES ('p1', 5, 'Old', 1, 1)");
    await raw.execute('CREATE TABLE ide_meta (key TEXT PRIMARY KEY, value TEXT)');
    if (stored !== null) await raw.execute('INSERT INTO ide_meta (key, value) VALUES ($1, $2)', ['schema_version', stored]);
    const db = await files.createIdeDatabase().open();
    const cols = (await db.select<{ name: string }>('PRAGMA table_info(ide_projects)')).map((c) => c.name);
    expect(cols.slice(-2)).toEqual(['next_retry_at', 'pushed_fingerprints']);
    expect(await db.select('SELECT local_id, next_retry_at, pushed_fingerprints FROM ide_projects')).toEqual([
      { local_id: 'p1', next_retry_at: 0, pushed_fingerprints: null },
    ]);
    expect(await db.select('SELECT value FROM ide_meta WHERE key = $1', ['schema_version'])).toEqual([{ value: '1' }]);
  });

  it('the import of older saves runs once per file, and again after a failure', async () => {
    const failing = vi.fn(async () => {
      throw new Error('get_all_projects failed');
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await files.createIdeDatabase(failing).open();
    expect(failing).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalled();
    const importer = vi.fn(async () => {});
    await files.createIdeDatabase(importer, () => 777).open();
    await files.createIdeDatabase(importer).open();
    expect(importer).toHaveBeenCalledTimes(1);
    const db = await Database.load('sqlite:duzivev_ide.db');
    expect(await db.select('SELECT value FROM ide_meta WHERE key = $1', ['legacy_import_v1'])).toEqual([{ value: '777' }]);
    warn.mockRestore();
  });
});
