// One-time import of saves made before projects lived in the database: the native store's
// projects and the older per-language drafts become ownerless rows.
import { invoke } from '@/lib/native/bridge';
import type { Database } from '@/lib/db/sql';
import { ideLanguages } from './languages';

interface NativeProject {
  name?: unknown;
  languageId?: unknown;
  code?: unknown;
  createdAt?: unknown;
  updatedAt?: unknown;
}

interface Candidate {
  language_id: number;
  project_name: string;
  code: string;
  created_at: number;
  updated_at: number;
}

function dateMs(v: unknown, now: number): number {
  if (v === null || v === undefined || v === '') return now;
  const t = typeof v === 'number' ? v : Date.parse(String(v));
  return Number.isFinite(t) ? t : now;
}

function readDraft(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Throws when the native list cannot be read, so the marker is not written and the next open tries again. */
export async function importLegacySaves(db: Database, { now = Date.now, uuid = () => crypto.randomUUID() } = {}): Promise<void> {
  const projects = await invoke<unknown>('get_all_projects');
  const at = now();
  const candidates: Candidate[] = [];
  for (const p of Array.isArray(projects) ? (projects as NativeProject[]) : []) {
    if (!p || typeof p !== 'object') continue;
    const language = typeof p.languageId === 'number' ? p.languageId : NaN;
    const name = typeof p.name === 'string' ? p.name : '';
    if (!(language > 0) || !name.trim()) continue;
    candidates.push({
      language_id: language,
      project_name: name,
      code: typeof p.code === 'string' ? p.code : '',
      created_at: dateMs(p.createdAt, at),
      updated_at: dateMs(p.updatedAt, at),
    });
  }
  for (const l of ideLanguages) {
    const draft = readDraft(`ovx-ide-${l.id}`);
    if (draft === null || !draft.trim() || draft === l.template) continue;
    candidates.push({ language_id: l.id, project_name: `Draft (${l.name})`, code: draft, created_at: at, updated_at: at });
  }
  const existing = await db.select<{ language_id: number; project_name: string; code: string }>(
    'SELECT language_id, project_name, code FROM ide_projects WHERE user_id IS NULL',
  );
  const seen = new Set(existing.map((r) => JSON.stringify([Number(r.language_id), r.project_name, r.code])));
  for (const c of candidates) {
    const key = JSON.stringify([c.language_id, c.project_name, c.code]);
    if (seen.has(key)) continue;
    seen.add(key);
    const id = uuid();
    await db.execute(
      `INSERT INTO ide_projects (local_id, user_id, language_id, project_name, code, stdin, keep_on_device, sync_enabled,
         server_id, synced_hash, claimed_from, code_cleared, local_rev, sync_status, pending_delete, last_error,
         retry_count, next_retry_at, pushed_fingerprints, created_at, updated_at)
       VALUES ($1, NULL, $2, $3, $4, '', 1, 0, $1, NULL, NULL, 0, 1, 'local', 0, NULL, 0, 0, NULL, $5, $6)`,
      [id, c.language_id, c.project_name, c.code, c.created_at, c.updated_at],
    );
  }
}
