// Tables and indexes of the interface's SQLite files, in creation order.

export const apiCacheSchema = [
  `CREATE TABLE IF NOT EXISTS api_cache (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    role_id INTEGER NOT NULL,
    url TEXT NOT NULL,
    method TEXT NOT NULL DEFAULT 'GET',
    response_data TEXT NOT NULL,
    category TEXT NOT NULL,
    timestamp INTEGER NOT NULL,
    ttl INTEGER NOT NULL,
    size INTEGER NOT NULL,
    last_accessed INTEGER NOT NULL,
    version TEXT NOT NULL DEFAULT '2.0.0',
    UNIQUE(user_id, url, method)
  )`,
  'CREATE INDEX IF NOT EXISTS idx_user_url ON api_cache(user_id, url)',
  'CREATE INDEX IF NOT EXISTS idx_category ON api_cache(category)',
  'CREATE INDEX IF NOT EXISTS idx_timestamp ON api_cache(timestamp)',
  'CREATE INDEX IF NOT EXISTS idx_role_id ON api_cache(role_id)',
  'CREATE TABLE IF NOT EXISTS cache_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)',
];

export const aiChatSchema = [
  `CREATE TABLE IF NOT EXISTS ai_chats (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    language_id INTEGER NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    title_source TEXT NOT NULL DEFAULT 'fallback',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    message_count INTEGER NOT NULL DEFAULT 0,
    summary TEXT,
    summary_covered INTEGER NOT NULL DEFAULT 0
  )`,
  `CREATE TABLE IF NOT EXISTS ai_messages (
    id TEXT PRIMARY KEY,
    chat_id TEXT NOT NULL,
    seq INTEGER NOT NULL,
    role TEXT NOT NULL,
    text TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL
  )`,
  'CREATE INDEX IF NOT EXISTS idx_ai_chats_user_lang ON ai_chats(user_id, language_id, updated_at DESC)',
  'CREATE INDEX IF NOT EXISTS idx_ai_messages_chat ON ai_messages(chat_id, seq)',
  'CREATE TABLE IF NOT EXISTS ai_meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL)',
];

export const requestQueueSchema = [
  `CREATE TABLE IF NOT EXISTS request_queue (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    url TEXT NOT NULL,
    method TEXT NOT NULL,
    headers TEXT NOT NULL,
    body TEXT,
    timestamp INTEGER NOT NULL,
    status TEXT DEFAULT 'pending',
    retry_count INTEGER DEFAULT 0,
    last_error TEXT,
    created_at INTEGER NOT NULL DEFAULT (strftime('%s', 'now') * 1000)
  )`,
  'CREATE INDEX IF NOT EXISTS idx_user_status ON request_queue(user_id, status, timestamp)',
  'CREATE INDEX IF NOT EXISTS idx_timestamp ON request_queue(timestamp)',
];

export const globalCacheSchema = [
  `CREATE TABLE IF NOT EXISTS global_cache (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    endpoint TEXT NOT NULL UNIQUE,
    response_data TEXT NOT NULL,
    timestamp INTEGER NOT NULL,
    last_checked INTEGER NOT NULL
  )`,
  'CREATE INDEX IF NOT EXISTS idx_global_cache_endpoint ON global_cache(endpoint)',
  'CREATE TABLE IF NOT EXISTS global_cache_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)',
];

export const cacheProgressSchema = [
  `CREATE TABLE IF NOT EXISTS cache_progress (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    course_id INTEGER NOT NULL,
    section_id INTEGER,
    cached_at INTEGER NOT NULL,
    status TEXT DEFAULT 'completed',
    UNIQUE(user_id, course_id, section_id)
  )`,
  'CREATE INDEX IF NOT EXISTS idx_user_course ON cache_progress(user_id, course_id)',
  `CREATE TABLE IF NOT EXISTS user_cache_status (
    user_id INTEGER PRIMARY KEY,
    total_courses INTEGER NOT NULL,
    cached_courses INTEGER NOT NULL,
    is_complete INTEGER DEFAULT 0,
    last_updated INTEGER NOT NULL
  )`,
];

export const courseTreeSchema = [
  `CREATE TABLE IF NOT EXISTS course_trees (
    course_id TEXT PRIMARY KEY,
    revision TEXT NOT NULL,
    title TEXT NOT NULL,
    thumbnail TEXT NOT NULL DEFAULT '',
    tree_json TEXT NOT NULL,
    timestamp INTEGER NOT NULL
  )`,
  'CREATE TABLE IF NOT EXISTS course_tree_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)',
];

export const imageCacheSchema = [
  `CREATE TABLE IF NOT EXISTS cached_images (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    url TEXT NOT NULL UNIQUE,
    data_url TEXT NOT NULL,
    mime_type TEXT NOT NULL DEFAULT 'image/jpeg',
    file_size INTEGER NOT NULL,
    timestamp INTEGER NOT NULL,
    last_accessed INTEGER NOT NULL
  )`,
  'CREATE INDEX IF NOT EXISTS idx_image_url ON cached_images(url)',
  'CREATE TABLE IF NOT EXISTS image_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)',
];

export const attendanceSchema = [
  `CREATE TABLE IF NOT EXISTS pending_attendance (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    lecture_id TEXT NOT NULL,
    student_id INTEGER NOT NULL,
    student_name TEXT NOT NULL DEFAULT '',
    is_present INTEGER NOT NULL,
    reason TEXT,
    server_attendance_id TEXT NOT NULL DEFAULT '',
    category_id INTEGER NOT NULL DEFAULT 0,
    category_name TEXT NOT NULL DEFAULT '',
    sub_category_id INTEGER NOT NULL DEFAULT 0,
    sub_category_name TEXT NOT NULL DEFAULT '',
    division_id TEXT NOT NULL DEFAULT '',
    division_name TEXT NOT NULL DEFAULT '',
    updated_at INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'pending',
    retry_count INTEGER NOT NULL DEFAULT 0,
    last_error TEXT,
    UNIQUE(user_id, lecture_id, student_id)
  )`,
  'CREATE INDEX IF NOT EXISTS idx_att_user_lecture ON pending_attendance(user_id, lecture_id)',
];

export const quizResultsSchema = [
  `CREATE TABLE IF NOT EXISTS pending_quiz_results (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    quiz_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    total_questions INTEGER NOT NULL,
    correct_answers INTEGER NOT NULL,
    timestamp INTEGER NOT NULL,
    synced INTEGER DEFAULT 0,
    UNIQUE(quiz_id, user_id, timestamp)
  )`,
  'CREATE INDEX IF NOT EXISTS idx_user_synced ON pending_quiz_results(user_id, synced)',
];

export const ideMetaSchema = 'CREATE TABLE IF NOT EXISTS ide_meta (key TEXT PRIMARY KEY, value TEXT)';

export const ideProjectsTable = `CREATE TABLE IF NOT EXISTS ide_projects (
    local_id TEXT PRIMARY KEY,
    user_id INTEGER,
    language_id INTEGER NOT NULL,
    project_name TEXT NOT NULL,
    code TEXT NOT NULL DEFAULT '',
    stdin TEXT NOT NULL DEFAULT '',
    keep_on_device INTEGER NOT NULL DEFAULT 1,
    sync_enabled INTEGER NOT NULL DEFAULT 0,
    server_id TEXT,
    synced_hash TEXT,
    claimed_from TEXT,
    code_cleared INTEGER NOT NULL DEFAULT 0,
    local_rev INTEGER NOT NULL DEFAULT 1,
    sync_status TEXT NOT NULL DEFAULT 'local',
    pending_delete INTEGER NOT NULL DEFAULT 0,
    last_error TEXT,
    retry_count INTEGER NOT NULL DEFAULT 0,
    next_retry_at INTEGER NOT NULL DEFAULT 0,
    pushed_fingerprints TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
  )`;

/** Columns older files lack, added by the first migration step. */
export const ideProjectsLateColumns: readonly [string, string][] = [
  ['next_retry_at', 'INTEGER NOT NULL DEFAULT 0'],
  ['pushed_fingerprints', 'TEXT'],
];

export const ideProjectsRest = [
  'CREATE INDEX IF NOT EXISTS idx_ide_user_lang ON ide_projects(user_id, language_id)',
  'CREATE INDEX IF NOT EXISTS idx_ide_sync ON ide_projects(sync_enabled, sync_status)',
  `CREATE TABLE IF NOT EXISTS ide_settings (
    user_id INTEGER PRIMARY KEY,
    conflict_policy TEXT NOT NULL DEFAULT 'keep_both',
    default_sync INTEGER NOT NULL DEFAULT 0
  )`,
];

export const placementContentSchema = [
  'CREATE TABLE IF NOT EXISTS responses (version TEXT NOT NULL, key TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY (version, key))',
  'CREATE TABLE IF NOT EXISTS questions (version TEXT NOT NULL, kind TEXT NOT NULL, id TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY (version, kind, id))',
  'CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)',
];

export const eventQueueSchema = [
  `CREATE TABLE IF NOT EXISTS event_queue (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uuid TEXT NOT NULL UNIQUE,
    user_id INTEGER NOT NULL,
    payload TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    retry_count INTEGER NOT NULL DEFAULT 0
  )`,
  'CREATE INDEX IF NOT EXISTS idx_event_user_created ON event_queue(user_id, created_at)',
];
