// Saved IDE programs on duzivev_ide.db: every read and write of the rows. Sync writes name the
// revision they were planned for and do nothing once the row has moved on.
import { createIdeDatabase } from '@/lib/db/files';
import type { LazyDatabase } from '@/lib/db/lazy';
import type { Database, SqlValue } from '@/lib/db/sql';
import { importLegacySaves } from './legacyImport';
import { IdeUserError, copyName, projectLimits, validateProject } from './text';

export type SyncStatus = 'local' | 'pending' | 'synced' | 'error' | 'conflict';
export type ConflictPolicy = 'keep_both' | 'prefer_device' | 'prefer_website' | 'ask';
export const conflictPolicies: readonly ConflictPolicy[] = ['keep_both', 'prefer_device', 'prefer_website', 'ask'];

/** `next_retry_at` of a row that is not retried automatically any more. */
export const givenUp = Number.MAX_SAFE_INTEGER;
export const changedEvent = 'ide-store-changed';

export interface ProjectRow {
  local_id: string;
  user_id: number | null;
  language_id: number;
  project_name: string;
  code: string;
  stdin: string;
  keep_on_device: boolean;
  sync_enabled: boolean;
  server_id: string | null;
  synced_hash: string | null;
  claimed_from: string | null;
  code_cleared: boolean;
  local_rev: number;
  sync_status: SyncStatus;
  pending_delete: boolean;
  last_error: string | null;
  retry_count: number;
  next_retry_at: number;
  created_at: number;
  updated_at: number;
  pushed_fingerprints: string[];
}
export type ProjectListRow = Omit<ProjectRow, 'code' | 'stdin' | 'pushed_fingerprints'>;

export interface IdeSettings {
  conflict_policy: ConflictPolicy;
  default_sync: boolean;
}

export interface WebsiteProject {
  id: string;
  project_name: string;
  language_id: number;
  source_value?: string;
  stdin_value?: string | null;
  hash: string;
  created_at?: unknown;
  updated_at?: unknown;
}

export interface SaveInput {
  local_id?: string | null;
  user_id: number | null | undefined;
  language_id: number;
  project_name: string;
  code: string;
  stdin: string;
  keep_on_device: boolean;
  sync_enabled: boolean;
  claimed_from?: string | null;
}

const num = (v: unknown): number => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};
const textOrNull = (v: unknown): string | null => (v === null || v === undefined ? null : String(v));

function fingerprints(v: unknown): string[] {
  if (typeof v !== 'string') return [];
  try {
    const parsed = JSON.parse(v);
    return Array.isArray(parsed) && parsed.every((x) => typeof x === 'string') ? parsed : [];
  } catch {
    return [];
  }
}

export function normaliseRow(r: Record<string, unknown>): ProjectRow {
  return {
    local_id: String(r.local_id),
    user_id: r.user_id === null || r.user_id === undefined ? null : num(r.user_id),
    language_id: num(r.language_id),
    project_name: String(r.project_name ?? ''),
    code: String(r.code ?? ''),
    stdin: String(r.stdin ?? ''),
    keep_on_device: Boolean(num(r.keep_on_device)),
    sync_enabled: Boolean(num(r.sync_enabled)),
    server_id: textOrNull(r.server_id),
    synced_hash: textOrNull(r.synced_hash),
    claimed_from: textOrNull(r.claimed_from),
    code_cleared: Boolean(num(r.code_cleared)),
    local_rev: num(r.local_rev),
    sync_status: ((r.sync_status as string) || 'local') as SyncStatus,
    pending_delete: Boolean(num(r.pending_delete)),
    last_error: textOrNull(r.last_error),
    retry_count: num(r.retry_count),
    next_retry_at: num(r.next_retry_at),
    created_at: num(r.created_at),
    updated_at: num(r.updated_at),
    pushed_fingerprints: fingerprints(r.pushed_fingerprints),
  };
}

function listForm(row: ProjectRow): ProjectListRow {
  const { code, stdin, pushed_fingerprints, ...rest } = row;
  return rest;
}

/** A time of the website as ms since the epoch, else `fallback`. */
export function timeOf(value: unknown, fallback: number): number {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string' && value.trim()) {
    const n = /^\d+$/.test(value.trim()) ? Number(value) : Date.parse(value);
    if (Number.isFinite(n)) return n;
  }
  return fallback;
}

export const effectiveServerId = (row: Pick<ProjectRow, 'server_id' | 'local_id'>): string => row.server_id ?? row.local_id;
const isAccountRow = (row: ProjectRow | null, userId: number) =>
  !!row && row.user_id === userId && !row.pending_delete && (row.sync_enabled || row.synced_hash !== null);

const b = (v: boolean): number => (v ? 1 : 0);

export interface StoreOptions {
  database?: LazyDatabase;
  now?: () => number;
  uuid?: () => string;
}

export class IdeProjectStore {
  readonly #db: LazyDatabase;
  readonly #now: () => number;
  readonly #uuid: () => string;

  constructor({ database, now = Date.now, uuid = () => crypto.randomUUID() }: StoreOptions = {}) {
    this.#now = now;
    this.#uuid = uuid;
    this.#db = database ?? createIdeDatabase((db) => importLegacySaves(db, { now, uuid }), now);
  }

  async #open(): Promise<Database> {
    try {
      return await this.#db.open();
    } catch (e) {
      console.error('[IDE] Could not open the project store:', e);
      throw e;
    }
  }

  async #select(query: string, values: SqlValue[] = []): Promise<ProjectRow[]> {
    const db = await this.#open();
    return (await db.select<Record<string, unknown>>(query, values)).map(normaliseRow);
  }

  async #execute(query: string, values: SqlValue[], ids: string[]): Promise<number> {
    const db = await this.#open();
    const { rowsAffected } = await db.execute(query, values);
    if (rowsAffected > 0) this.#changed(ids);
    return rowsAffected;
  }

  #changed(ids: string[]): void {
    if (typeof window === 'undefined') return;
    window.dispatchEvent(new CustomEvent(changedEvent, { detail: { ids } }));
  }

  /** Calls `listener` with the changed local ids after every write; returns the unsubscribe. */
  subscribe(listener: (ids: string[]) => void): () => void {
    const handler = (e: Event) => listener(((e as CustomEvent).detail?.ids as string[]) ?? []);
    window.addEventListener(changedEvent, handler);
    return () => window.removeEventListener(changedEvent, handler);
  }

  // Reads

  async listProjects(userId: number, languageId?: number): Promise<ProjectListRow[]> {
    const values: SqlValue[] = [userId];
    let language = '';
    if (languageId !== undefined) {
      const ids = languageId === 2 || languageId === 3 ? [2, 3] : [languageId];
      language = ` AND language_id IN (${ids.map((_, i) => `$${i + 2}`).join(', ')})`;
      values.push(...ids);
    }
    const rows = await this.#select(
      `SELECT * FROM ide_projects WHERE (user_id = $1 OR user_id IS NULL) AND code_cleared = 0
         AND (pending_delete = 0 OR sync_status = 'conflict')${language}
       ORDER BY updated_at DESC`,
      values,
    );
    return rows.map(listForm);
  }

  async getProject(localId: string): Promise<ProjectRow | null> {
    return (await this.#select('SELECT * FROM ide_projects WHERE local_id = $1', [localId]))[0] ?? null;
  }

  async findByServerId(userId: number, serverId: string): Promise<ProjectRow | null> {
    const rows = await this.#select('SELECT * FROM ide_projects WHERE user_id = $1 AND server_id = $2 ORDER BY updated_at DESC', [userId, serverId]);
    return rows[0] ?? null;
  }

  /** The rows a sync pass looks at; a manual run first clears every retry delay of the user. */
  async getSyncRows(userId: number, { manual = false }: { manual?: boolean } = {}): Promise<ProjectRow[]> {
    if (manual) {
      const db = await this.#open();
      await db.execute('UPDATE ide_projects SET retry_count = 0, next_retry_at = 0 WHERE user_id = $1', [userId]);
    }
    const due = manual ? '' : ' AND next_retry_at <= $2';
    return this.#select(
      `SELECT * FROM ide_projects WHERE user_id = $1 AND (sync_enabled = 1 OR pending_delete = 1)${due} ORDER BY created_at, local_id`,
      manual ? [userId] : [userId, this.#now()],
    );
  }

  async hasSyncRows(userId: number): Promise<boolean> {
    const rows = await (await this.#open()).select('SELECT 1 AS x FROM ide_projects WHERE user_id = $1 AND (sync_enabled = 1 OR pending_delete = 1) LIMIT 1', [userId]);
    return rows.length > 0;
  }

  async countPending(userId: number): Promise<number> {
    const rows = await (await this.#open()).select<{ n: number }>(
      `SELECT COUNT(*) AS n FROM ide_projects WHERE user_id = $1 AND next_retry_at <= $2
         AND ((sync_enabled = 1 AND sync_status IN ('pending', 'error'))
              OR (pending_delete = 1 AND sync_status != 'conflict'))`,
      [userId, this.#now()],
    );
    return num(rows[0]?.n);
  }

  async linkedServerIds(userId: number): Promise<Set<string>> {
    const rows = await (await this.#open()).select<{ id: string }>(
      'SELECT COALESCE(server_id, local_id) AS id FROM ide_projects WHERE user_id = $1 AND code_cleared = 0',
      [userId],
    );
    return new Set(rows.map((r) => String(r.id)));
  }

  async claimedLegacyIds(userId: number): Promise<Set<string>> {
    const rows = await (await this.#open()).select<{ id: string }>(
      'SELECT claimed_from AS id FROM ide_projects WHERE user_id = $1 AND pending_delete = 0 AND claimed_from IS NOT NULL',
      [userId],
    );
    return new Set(rows.map((r) => String(r.id)));
  }

  async getSettings(userId: number): Promise<IdeSettings> {
    const rows = await (await this.#open()).select<{ conflict_policy: string; default_sync: number }>(
      'SELECT conflict_policy, default_sync FROM ide_settings WHERE user_id = $1',
      [userId],
    );
    const policy = rows[0]?.conflict_policy as ConflictPolicy;
    return {
      conflict_policy: conflictPolicies.includes(policy) ? policy : 'keep_both',
      default_sync: Boolean(num(rows[0]?.default_sync)),
    };
  }

  async setSettings(userId: number, settings: Partial<IdeSettings>): Promise<IdeSettings> {
    const current = await this.getSettings(userId);
    const next = { ...current, ...settings };
    if (!conflictPolicies.includes(next.conflict_policy)) throw new IdeUserError('Could not save the setting.');
    await (await this.#open()).execute(
      'INSERT OR REPLACE INTO ide_settings (user_id, conflict_policy, default_sync) VALUES ($1, $2, $3)',
      [userId, next.conflict_policy, b(next.default_sync)],
    );
    return next;
  }

  // Writes of the user

  async #accountCount(userId: number): Promise<number> {
    const rows = await (await this.#open()).select<{ n: number }>(
      'SELECT COUNT(*) AS n FROM ide_projects WHERE user_id = $1 AND pending_delete = 0 AND (sync_enabled = 1 OR synced_hash IS NOT NULL)',
      [userId],
    );
    return num(rows[0]?.n);
  }

  async #roomCheck(userId: number): Promise<void> {
    if ((await this.#accountCount(userId)) >= projectLimits.accountProjects) {
      throw new IdeUserError(
        `Your account can hold ${projectLimits.accountProjects} projects and is full. Untick "Sync with my account" to save this one on this device only, or delete some projects first.`,
      );
    }
  }

  async #ownRow(userId: number, localId: string): Promise<ProjectRow> {
    const row = await this.getProject(localId);
    if (!row || row.user_id !== userId) throw new IdeUserError('Project not found');
    return row;
  }

  async saveProject(input: SaveInput): Promise<ProjectRow> {
    const userId = input.user_id;
    if (userId === null || userId === undefined || !(userId > 0)) throw new IdeUserError('Sign in to save projects');
    if (!input.keep_on_device && !input.sync_enabled) {
      throw new IdeUserError('Choose to save on this device, sync with your account, or both');
    }
    const problem = validateProject({ name: input.project_name, code: input.code, stdin: input.stdin });
    if (problem) throw new IdeUserError(problem);
    const name = input.project_name.trim();
    const status: SyncStatus = input.sync_enabled ? 'pending' : 'local';
    const existing = input.local_id ? await this.getProject(input.local_id) : null;
    if (input.sync_enabled && !isAccountRow(existing, userId)) await this.#roomCheck(userId);
    const now = this.#now();
    if (existing && existing.user_id === userId && !existing.pending_delete) {
      await this.#execute(
        `UPDATE ide_projects SET project_name = $2, code = $3, stdin = $4, keep_on_device = $5, sync_enabled = $6,
           language_id = $7, code_cleared = 0, sync_status = $8, last_error = NULL, retry_count = 0, next_retry_at = 0,
           local_rev = local_rev + 1, updated_at = $9 WHERE local_id = $1`,
        [existing.local_id, name, input.code, input.stdin, b(input.keep_on_device), b(input.sync_enabled), input.language_id, status, now],
        [existing.local_id],
      );
      return (await this.getProject(existing.local_id))!;
    }
    const id = this.#uuid();
    const claimed = input.claimed_from ?? (existing && existing.user_id === null ? existing.local_id : null);
    await this.#execute(
      `INSERT INTO ide_projects (local_id, user_id, language_id, project_name, code, stdin, keep_on_device, sync_enabled,
         server_id, synced_hash, claimed_from, code_cleared, local_rev, sync_status, pending_delete, last_error,
         retry_count, next_retry_at, pushed_fingerprints, created_at, updated_at)
       VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $1, NULL, $9, 0, 1, $10, 0, NULL, 0, 0, NULL, $11, $11)`,
      [id, userId, input.language_id, name, input.code, input.stdin, b(input.keep_on_device), b(input.sync_enabled), claimed, status, now],
      [id],
    );
    return (await this.getProject(id))!;
  }

  async rename(userId: number, localId: string, name: string): Promise<ProjectRow> {
    const trimmed = (name ?? '').trim();
    if (!trimmed) throw new IdeUserError('Project name is required');
    if ([...trimmed].length > projectLimits.nameCodePoints) {
      throw new IdeUserError(`Project name must be at most ${projectLimits.nameCodePoints} characters`);
    }
    await this.#ownRow(userId, localId);
    await this.#execute(
      `UPDATE ide_projects SET project_name = $2, local_rev = local_rev + 1, updated_at = $3, retry_count = 0, next_retry_at = 0,
         sync_status = CASE WHEN sync_enabled = 1 THEN 'pending' ELSE sync_status END
       WHERE local_id = $1 AND user_id = $4`,
      [localId, trimmed, this.#now(), userId],
      [localId],
    );
    return (await this.getProject(localId))!;
  }

  async setSyncEnabled(userId: number, localId: string, on: boolean): Promise<ProjectRow> {
    const row = await this.#ownRow(userId, localId);
    if (on) {
      if (row.synced_hash === null && !isAccountRow(row, userId)) await this.#roomCheck(userId);
      await this.#execute(
        `UPDATE ide_projects SET sync_enabled = 1, sync_status = 'pending', last_error = NULL, retry_count = 0, next_retry_at = 0,
           local_rev = local_rev + 1 WHERE local_id = $1`,
        [localId],
        [localId],
      );
    } else {
      await this.#execute(
        `UPDATE ide_projects SET sync_enabled = 0, keep_on_device = 1, sync_status = 'local', last_error = NULL,
           local_rev = local_rev + 1 WHERE local_id = $1`,
        [localId],
        [localId],
      );
    }
    return (await this.getProject(localId))!;
  }

  /** Everywhere on a project the website has: kept as a pending deletion; otherwise removed. */
  async deleteProject(userId: number, localId: string, everywhere: boolean): Promise<void> {
    const row = await this.#ownRow(userId, localId);
    if (everywhere && (row.sync_enabled || row.synced_hash !== null)) {
      await this.#execute(
        `UPDATE ide_projects SET pending_delete = 1, sync_status = 'pending', last_error = NULL, retry_count = 0,
           next_retry_at = 0, local_rev = local_rev + 1, updated_at = $2 WHERE local_id = $1`,
        [localId, this.#now()],
        [localId],
      );
    } else {
      await this.#execute('DELETE FROM ide_projects WHERE local_id = $1', [localId], [localId]);
    }
  }

  async claimLegacy(userId: number, localId: string, places: { keep_on_device: boolean; sync_enabled: boolean }): Promise<ProjectRow> {
    const row = await this.getProject(localId);
    if (!row || row.user_id !== null) throw new IdeUserError('Project not found');
    return this.saveProject({
      user_id: userId,
      language_id: row.language_id,
      project_name: row.project_name,
      code: row.code,
      stdin: row.stdin,
      ...places,
      claimed_from: row.local_id,
    });
  }

  async storeFromServer(userId: number, server: WebsiteProject, code: string, keepOnDevice: boolean): Promise<ProjectRow> {
    const now = this.#now();
    const existing = await this.findByServerId(userId, server.id);
    const stdin = server.stdin_value ?? '';
    if (existing) {
      await this.#execute(
        `UPDATE ide_projects SET project_name = $2, code = $3, stdin = $4, language_id = $5, synced_hash = $6,
           sync_status = 'synced', sync_enabled = 1, keep_on_device = CASE WHEN $7 = 1 THEN 1 ELSE keep_on_device END,
           code_cleared = 0, pending_delete = 0, last_error = NULL, retry_count = 0, next_retry_at = 0,
           pushed_fingerprints = NULL, local_rev = local_rev + 1, updated_at = $8 WHERE local_id = $1`,
        [existing.local_id, server.project_name, code, stdin, num(server.language_id), server.hash, b(keepOnDevice), now],
        [existing.local_id],
      );
      return (await this.getProject(existing.local_id))!;
    }
    const id = this.#uuid();
    await this.#insertSynced(id, userId, server, code, keepOnDevice);
    return (await this.getProject(id))!;
  }

  async #insertSynced(id: string, userId: number, server: WebsiteProject, code: string, keepOnDevice: boolean): Promise<void> {
    const now = this.#now();
    await this.#execute(
      `INSERT INTO ide_projects (local_id, user_id, language_id, project_name, code, stdin, keep_on_device, sync_enabled,
         server_id, synced_hash, claimed_from, code_cleared, local_rev, sync_status, pending_delete, last_error,
         retry_count, next_retry_at, pushed_fingerprints, created_at, updated_at)
       VALUES ($1, $2, $3, $4, $5, $6, $7, 1, $8, $9, NULL, 0, 1, 'synced', 0, NULL, 0, 0, NULL, $10, $11)`,
      [id, userId, num(server.language_id), server.project_name, code, server.stdin_value ?? '', b(keepOnDevice), server.id, server.hash,
        timeOf(server.created_at, now), now],
      [id],
    );
  }

  // Writes of the sync engine

  async markSynced(localId: string, rev: number, hash: string, clearCode: boolean, serverId: string): Promise<void> {
    const owner = await this.getProject(localId);
    await this.#execute(
      `UPDATE ide_projects SET synced_hash = $2, pushed_fingerprints = NULL, last_error = NULL, retry_count = 0, next_retry_at = 0
       WHERE COALESCE(server_id, local_id) = $1 AND user_id IS $3`,
      [serverId, hash, owner?.user_id ?? null],
      [localId],
    );
    await this.#execute(
      `UPDATE ide_projects SET sync_status = 'synced' WHERE local_id = $1 AND local_rev = $2`,
      [localId, rev],
      [localId],
    );
    if (clearCode) {
      await this.#execute(
        `UPDATE ide_projects SET code = '', code_cleared = 1
         WHERE local_id = $1 AND local_rev = $2 AND sync_enabled = 1 AND keep_on_device = 0`,
        [localId, rev],
        [localId],
      );
    }
  }

  async markFailed(localId: string, rev: number, message: string, { transient = false }: { transient?: boolean } = {}): Promise<void> {
    const row = await this.getProject(localId);
    if (!row || row.local_rev !== rev) return;
    const r = row.retry_count;
    const next = !transient && r + 1 >= 5 ? givenUp : this.#now() + Math.min(60_000 * 2 ** Math.min(r, 6), 3_600_000);
    const count = transient ? Math.min(r + 1, 4) : r + 1;
    await this.#execute(
      `UPDATE ide_projects SET sync_status = 'error', last_error = $3, retry_count = $4, next_retry_at = $5
       WHERE local_id = $1 AND local_rev = $2`,
      [localId, rev, String(message).slice(0, 500), count, next],
      [localId],
    );
  }

  async markRejected(localId: string, rev: number, message: string): Promise<void> {
    await this.#execute(
      `UPDATE ide_projects SET sync_status = 'error', last_error = $3, retry_count = 5, next_retry_at = $4
       WHERE local_id = $1 AND local_rev = $2`,
      [localId, rev, String(message).slice(0, 500), givenUp],
      [localId],
    );
  }

  async markConflict(localId: string, rev: number): Promise<void> {
    await this.#execute(
      `UPDATE ide_projects SET sync_status = 'conflict', last_error = NULL, next_retry_at = 0 WHERE local_id = $1 AND local_rev = $2`,
      [localId, rev],
      [localId],
    );
  }

  async rebaseOnServer(localId: string, rev: number, hash: string): Promise<void> {
    await this.#execute(
      `UPDATE ide_projects SET synced_hash = $3, pushed_fingerprints = NULL, sync_status = 'pending', last_error = NULL,
         next_retry_at = 0 WHERE local_id = $1 AND local_rev = $2`,
      [localId, rev, hash],
      [localId],
    );
  }

  async notePushed(localId: string, fingerprint: string): Promise<void> {
    const row = await this.getProject(localId);
    if (!row) return;
    const list = [...row.pushed_fingerprints.filter((f) => f !== fingerprint), fingerprint].slice(-10);
    await this.#execute('UPDATE ide_projects SET pushed_fingerprints = $2 WHERE local_id = $1', [localId, JSON.stringify(list)], [localId]);
  }

  async applyPull(
    localId: string,
    rev: number,
    version: { project_name: string; code?: string | null; stdin?: string | null; language_id: number; hash: string },
    { cancelDelete = false }: { cancelDelete?: boolean } = {},
  ): Promise<boolean> {
    const changed = await this.#execute(
      `UPDATE ide_projects SET project_name = $3,
         code = CASE WHEN code_cleared = 1 OR $4 IS NULL THEN code ELSE $4 END,
         stdin = CASE WHEN $5 IS NULL THEN stdin ELSE $5 END,
         language_id = $6, synced_hash = $7, sync_status = 'synced', last_error = NULL, retry_count = 0, next_retry_at = 0,
         pushed_fingerprints = NULL, pending_delete = CASE WHEN $8 = 1 THEN 0 ELSE pending_delete END,
         local_rev = local_rev + 1, updated_at = $9
       WHERE local_id = $1 AND local_rev = $2`,
      [localId, rev, version.project_name, version.code ?? null, version.stdin ?? null, num(version.language_id), version.hash,
        b(cancelDelete), this.#now()],
      [localId],
    );
    return changed > 0;
  }

  /** The local version becomes a new website project; the website's version is kept as its own row. */
  async forkKeepBoth(row: ProjectRow, server?: WebsiteProject | null, serverCode?: string | null): Promise<boolean> {
    const changed = await this.#execute(
      `UPDATE ide_projects SET server_id = $3, project_name = $4, synced_hash = NULL, pushed_fingerprints = NULL,
         sync_status = 'pending', last_error = NULL, retry_count = 0, next_retry_at = 0, local_rev = local_rev + 1, updated_at = $5
       WHERE local_id = $1 AND local_rev = $2`,
      [row.local_id, row.local_rev, this.#uuid(), copyName(row.project_name), this.#now()],
      [row.local_id],
    );
    if (!changed) return false;
    if (server && row.keep_on_device && row.user_id !== null) {
      await this.#insertSynced(this.#uuid(), row.user_id, server, serverCode ?? '', true);
    }
    return true;
  }

  async relinkAsNew(localId: string, rev: number): Promise<void> {
    await this.#execute(
      `UPDATE ide_projects SET server_id = $3, synced_hash = NULL, pushed_fingerprints = NULL, sync_status = 'pending',
         last_error = NULL, retry_count = 0, next_retry_at = 0, local_rev = local_rev + 1 WHERE local_id = $1 AND local_rev = $2`,
      [localId, rev, this.#uuid()],
      [localId],
    );
  }

  async unlinkDeletedOnWebsite(row: ProjectRow, { keepOnDevice }: { keepOnDevice: boolean }): Promise<void> {
    if (!keepOnDevice) {
      await this.removeRow(row.local_id, row.local_rev);
      return;
    }
    await this.#execute(
      `UPDATE ide_projects SET sync_enabled = 0, keep_on_device = 1, sync_status = 'local', synced_hash = NULL, server_id = $3,
         pushed_fingerprints = NULL, pending_delete = 0, code_cleared = 0, last_error = NULL, retry_count = 0, next_retry_at = 0,
         local_rev = local_rev + 1 WHERE local_id = $1 AND local_rev = $2`,
      [row.local_id, row.local_rev, this.#uuid()],
      [row.local_id],
    );
  }

  async removeRow(localId: string, rev: number): Promise<void> {
    await this.#execute('DELETE FROM ide_projects WHERE local_id = $1 AND local_rev = $2', [localId, rev], [localId]);
  }

  async resetRetryDelays(userId: number): Promise<void> {
    const db = await this.#open();
    const ids = await db.select<{ local_id: string }>(
      'SELECT local_id FROM ide_projects WHERE user_id = $1 AND next_retry_at > 0 AND next_retry_at < $2',
      [userId, givenUp],
    );
    if (!ids.length) return;
    await this.#execute(
      'UPDATE ide_projects SET next_retry_at = 0 WHERE user_id = $1 AND next_retry_at > 0 AND next_retry_at < $2',
      [userId, givenUp],
      ids.map((r) => r.local_id),
    );
  }
}

export const ideProjectStore = new IdeProjectStore();
