// Synchronises the user's IDE projects with the account on the website: planning each row,
// downloading what a decision needs, uploading in batches, and mapping every answer to a row write.
import { decodeTokenPayload, getAuthToken } from '@/lib/auth/token';
import { connectivity } from '@/lib/cache/connectivity';
import { showToast } from '@/components/Toast';
import { authFailureText, ideErrorText, isAuthFailure, isNoAnswer, isTimeout, serverValidationText, statusOf } from './errors';
import { lookupLanguage, unopenableMessage } from './languages';
import { bothChanged, changedOnWebsite, deletedOnWebsite, planRow, type BothChanged, type DeletedOnWebsite, type Plan } from './plan';
import {
  effectiveServerId, ideProjectStore, type ConflictPolicy, type IdeProjectStore, type ProjectRow, type WebsiteProject,
} from './projectStore';
import { IdeSyncApi, type UploadItem, type UploadResult } from './syncApi';
import { IdeUserError, base64Utf8, decodeSourceValue, uploadFingerprint } from './text';

export type SyncMode = 'background' | 'save' | 'manual';
export type SyncReason = 'queued' | 'signed_out' | 'duzivev' | 'nothing' | 'done' | 'auth' | 'error';
export interface SyncResult {
  reason: SyncReason;
  synced: number;
  failed: number;
  conflicts: number;
  changed: string[];
}
export type ManualChoice = 'keep_both' | 'prefer_device' | 'prefer_website';
type Notify = (type: 'success' | 'error' | 'info' | 'warning', message: string) => void;

export const finishedEvent = 'ide-sync-finished';
export const stateEvent = 'ide-sync-state';
export const saveDebounceMs = 1500;
export const batchItems = 100;
export const batchBytes = 524_288;
export const splitAboveBytes = 131_072;
const modeRank: Record<SyncMode, number> = { background: 0, save: 1, manual: 2 };

/** Ends a run without a message (the token changed, the computer went offline, rate limiting). */
class SilentStop extends Error {}
class AuthStop extends Error {}

export function userIdOf(token: string | null): number {
  const claims = decodeTokenPayload(token);
  const n = Number(claims?.user_id ?? claims?.id ?? 0);
  return Number.isFinite(n) && n > 0 ? Math.trunc(n) : 0;
}

const emptyResult = (reason: SyncReason): SyncResult => ({ reason, synced: 0, failed: 0, conflicts: 0, changed: [] });
const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export const itemSize = (item: UploadItem) => item.source_value.length + item.project_name.length + item.stdin_value.length + 200;

function uploadItem(row: ProjectRow, base: string): UploadItem {
  return {
    id: effectiveServerId(row),
    project_name: row.project_name,
    source_value: base64Utf8(row.code),
    stdin_value: row.stdin,
    language_id: row.language_id,
    base_hash: base,
    deleted: false,
  };
}

function deleteItem(row: ProjectRow, base: string): UploadItem {
  return { id: effectiveServerId(row), project_name: '', source_value: '', stdin_value: '', language_id: 0, base_hash: base, deleted: true };
}

const websiteCode = (p: WebsiteProject) => (typeof p.source_value === 'string' ? decodeSourceValue(p.source_value) : '');
const websiteFingerprint = (p: WebsiteProject) =>
  uploadFingerprint({ code: websiteCode(p), stdin: p.stdin_value ?? '', language_id: Number(p.language_id), project_name: p.project_name });

interface Queued {
  item: UploadItem;
  row: ProjectRow;
}

/** The state of one run. */
class Run {
  synced = 0;
  failed = 0;
  conflicts = 0;
  changed = new Set<string>();
  infos: string[] = [];
  again = false;
  constructor(
    readonly mode: SyncMode,
    readonly token: string,
    readonly userId: number,
  ) {}
}

export interface IdeSyncOptions {
  store?: IdeProjectStore;
  api?: IdeSyncApi;
  token?: () => string | null;
  isOnline?: () => boolean;
  notify?: Notify;
  now?: () => number;
  /** Whether the IDE page is on screen (background runs report only then). */
  ideShowing?: () => boolean;
}

export class IdeSync {
  readonly #store: IdeProjectStore;
  readonly #api: IdeSyncApi;
  readonly #token: () => string | null;
  readonly #online: () => boolean;
  readonly #notify: Notify;
  readonly #now: () => number;
  readonly #ideShowing: () => boolean;
  #running = false;
  #queued: SyncMode | null = null;
  #saveTimer: ReturnType<typeof setTimeout> | undefined;
  #lastSynced = new Map<number, number>();
  #warnedTokens = new Set<string>();
  #open: { localId: string | null; dirty: boolean } = { localId: null, dirty: false };

  constructor(o: IdeSyncOptions = {}) {
    this.#store = o.store ?? ideProjectStore;
    this.#api = o.api ?? new IdeSyncApi();
    this.#token = o.token ?? getAuthToken;
    this.#online = o.isOnline ?? (() => connectivity.isOnline());
    this.#notify =
      o.notify ??
      ((type, message) => {
        try {
          showToast(type, message);
        } catch {
          console.info(`[IDE] ${type}: ${message}`);
        }
      });
    this.#now = o.now ?? Date.now;
    this.#ideShowing = o.ideShowing ?? (() => typeof location !== 'undefined' && location.pathname.replace(/\/$/, '') === '/virtual_labs/ide');
  }

  isInProgress(): boolean {
    return this.#running;
  }

  lastSyncedAt(userId: number): number | null {
    return this.#lastSynced.get(userId) ?? null;
  }

  setOpenProject(localId: string | null, dirty: boolean): void {
    this.#open = { localId, dirty };
  }

  onFinished(listener: (r: SyncResult) => void): () => void {
    const h = (e: Event) => listener((e as CustomEvent).detail);
    window.addEventListener(finishedEvent, h);
    return () => window.removeEventListener(finishedEvent, h);
  }

  onStateChange(listener: (s: { running: boolean }) => void): () => void {
    const h = (e: Event) => listener((e as CustomEvent).detail);
    window.addEventListener(stateEvent, h);
    return () => window.removeEventListener(stateEvent, h);
  }

  #editor(row: ProjectRow) {
    const open = this.#open.localId === row.local_id;
    return { open, dirty: open && this.#open.dirty };
  }

  syncPending({ mode = 'background' }: { mode?: SyncMode } = {}): Promise<SyncResult> {
    if (mode === 'save') {
      clearTimeout(this.#saveTimer);
      this.#saveTimer = setTimeout(() => void this.#start('save'), saveDebounceMs);
      return Promise.resolve(emptyResult('queued'));
    }
    return this.#start(mode);
  }

  #start(mode: SyncMode): Promise<SyncResult> {
    if (this.#running) {
      if (this.#queued === null || modeRank[mode] > modeRank[this.#queued]) this.#queued = mode;
      return Promise.resolve(emptyResult('queued'));
    }
    return this.#run(mode);
  }

  #setRunning(running: boolean): void {
    this.#running = running;
    window.dispatchEvent(new CustomEvent(stateEvent, { detail: { running } }));
  }

  async #run(mode: SyncMode): Promise<SyncResult> {
    const token = this.#token();
    const userId = userIdOf(token);
    if (!token || !userId) {
      if (mode === 'manual') this.#notify('info', 'Sign in to sync your projects.');
      return this.#finish(emptyResult('signed_out'));
    }
    if (!this.#online()) {
      if (mode === 'manual') this.#notify('warning', "You're offline. Projects sync automatically when you're back online.");
      return this.#finish(emptyResult('duzivev'));
    }
    this.#setRunning(true);
    const run = new Run(mode, token, userId);
    let reason: SyncReason = 'nothing';
    let due = false;
    try {
      for (let pass = 0; pass < 3; pass++) {
        run.again = false;
        const rows = await this.#store.getSyncRows(userId, { manual: mode === 'manual' && pass === 0 });
        if (!rows.length) break;
        due = true;
        await this.#pass(run, rows);
        if (!run.again || !this.#online() || this.#token() !== token) break;
      }
      reason = due ? 'done' : 'nothing';
      if (this.#token() === token) this.#lastSynced.set(userId, this.#now());
    } catch (e) {
      if (e instanceof SilentStop) {
        reason = 'error';
      } else if (e instanceof AuthStop || isAuthFailure(e)) {
        reason = 'auth';
        if (!this.#warnedTokens.has(token)) {
          this.#warnedTokens.add(token);
          this.#notify('warning', authFailureText);
        }
      } else {
        reason = 'error';
        const text = ideErrorText(e, 'Could not sync your projects. It will be tried again.');
        if (mode === 'manual') this.#notify('error', text);
      }
    }
    const result: SyncResult = { reason, synced: run.synced, failed: run.failed, conflicts: run.conflicts, changed: [...run.changed] };
    this.#setRunning(false);
    this.#report(run, result, due);
    return this.#finish(result);
  }

  #finish(result: SyncResult): SyncResult {
    window.dispatchEvent(new CustomEvent(finishedEvent, { detail: result }));
    const next = this.#queued;
    this.#queued = null;
    if (next !== null) setTimeout(() => void this.#start(next), 0);
    return result;
  }

  #report(run: Run, result: SyncResult, due: boolean): void {
    if (this.#token() !== run.token) return;
    if (run.mode === 'background' && !this.#ideShowing()) return;
    for (const line of run.infos) this.#notify('info', line);
    if (result.conflicts > 0) {
      this.#notify('warning', `${result.conflicts} ${plural(result.conflicts, 'project was', 'projects were')} changed in both places`);
    }
    if (run.mode !== 'manual' || result.reason === 'auth' || result.reason === 'error') return;
    if (result.synced > 0) this.#notify('success', `Synced ${result.synced} project${plural(result.synced, '', 's')} with your account`);
    if (result.failed > 0) {
      this.#notify('error', `${result.failed} project${plural(result.failed, '', 's')} could not be synced. See My Codes for details.`);
    } else if (!due || (result.synced === 0 && result.conflicts === 0)) {
      this.#notify('success', 'Everything is up to date');
    }
  }

  #stillValid(run: Run): boolean {
    return this.#token() === run.token && this.#online();
  }

  async #pass(run: Run, rows: ProjectRow[]): Promise<void> {
    const website = await this.#api.list();
    const listed = new Map(website.map((p) => [String(p.id), p]));
    const { conflict_policy: policy } = await this.#store.getSettings(run.userId);
    const plans = rows.map((row) => ({ row, plan: planRow(row, listed.get(effectiveServerId(row)), policy, this.#editor(row)) }));

    const wanted = plans
      .filter(({ row, plan }) => plan.action === 'conflict' || (plan.action === 'pull' && !row.code_cleared))
      .map(({ row }) => effectiveServerId(row));
    const full = await this.#downloadAll(run, wanted, 10, 60_000);

    const queue: Queued[] = [];
    for (const { row, plan } of plans) {
      await this.#act(run, row, plan, listed, full, queue);
    }
    await this.#sendQueue(run, queue);
  }

  /** Full versions by id; a failed group is skipped unless the token changed or the computer went offline. */
  async #downloadAll(run: Run, ids: string[], group: number, timeout: number): Promise<Map<string, WebsiteProject>> {
    const full = new Map<string, WebsiteProject>();
    for (let i = 0; i < ids.length; i += group) {
      try {
        for (const p of await this.#api.download(ids.slice(i, i + group), timeout)) {
          if (p && typeof p.source_value === 'string') full.set(String(p.id), p);
        }
      } catch (e) {
        if (isAuthFailure(e)) throw new AuthStop();
        console.error('[IDE] Could not download website projects:', e);
        if (!this.#stillValid(run)) break;
      }
    }
    return full;
  }

  async #act(
    run: Run, row: ProjectRow, plan: Plan, listed: Map<string, WebsiteProject>, full: Map<string, WebsiteProject>,
    queue: Queued[],
  ): Promise<void> {
    const id = effectiveServerId(row);
    switch (plan.action) {
      case 'skip':
        return;
      case 'push':
        return this.#queueUpload(run, row, plan.base, queue);
      case 'pushDelete':
        queue.push({ item: deleteItem(row, plan.base), row });
        return;
      case 'pull': {
        const source = row.code_cleared ? listed.get(id) : full.get(id);
        if (!source) return;
        await this.#pull(run, row, source);
        return;
      }
      case 'unlinkDeleted':
        await this.#store.unlinkDeletedOnWebsite(row, { keepOnDevice: plan.keepOnDevice });
        run.changed.add(row.local_id);
        run.infos.push(
          plan.keepOnDevice
            ? `"${row.project_name}" was deleted on the website. It is kept on this device and no longer synced.`
            : `"${row.project_name}" was deleted on the website.`,
        );
        return;
      case 'clearSyncOnlyCode':
        await this.#store.markSynced(row.local_id, row.local_rev, row.synced_hash ?? '', true, id);
        run.changed.add(row.local_id);
        return;
      case 'conflict': {
        const downloaded = full.get(id);
        if (downloaded && row.pushed_fingerprints.includes(await websiteFingerprint(downloaded))) {
          await this.#store.rebaseOnServer(row.local_id, row.local_rev, downloaded.hash);
          run.changed.add(row.local_id);
          run.again = true;
          return;
        }
        if (plan.resolution === 'pushOver') {
          return this.#queueUpload(run, row, listed.get(id)?.hash ?? '', queue);
        }
        await this.#conflictStep(run, row, plan.resolution, downloaded, listed.get(id));
        return;
      }
      case 'deletedWhileChanged':
        await this.#deletedStep(run, row, plan.resolution);
        return;
    }
  }

  async #queueUpload(run: Run, planned: ProjectRow, base: string, queue: Queued[]) {
    const row = await this.#store.getProject(planned.local_id);
    if (!row || row.local_rev !== planned.local_rev) {
      run.again = true;
      return;
    }
    await this.#store.notePushed(row.local_id, await uploadFingerprint(row));
    queue.push({ item: uploadItem(row, base), row });
  }

  async #pull(run: Run, row: ProjectRow, source: WebsiteProject, cancelDelete = false): Promise<boolean> {
    const cleared = row.code_cleared || typeof source.source_value !== 'string';
    const changed = await this.#store.applyPull(
      row.local_id,
      row.local_rev,
      {
        project_name: source.project_name,
        code: cleared ? null : websiteCode(source),
        stdin: cleared ? null : source.stdin_value ?? null,
        language_id: Number(source.language_id),
        hash: source.hash,
      },
      { cancelDelete },
    );
    if (changed) {
      run.changed.add(row.local_id);
      run.synced++;
    }
    return changed;
  }

  async #conflictStep(
    run: Run, row: ProjectRow, resolution: BothChanged, downloaded: WebsiteProject | undefined, listed: WebsiteProject | undefined,
  ): Promise<void> {
    if (resolution === 'pull') {
      const source = row.code_cleared ? listed ?? downloaded : downloaded;
      if (source) await this.#pull(run, row, source);
      return;
    }
    if (resolution === 'fork') {
      if (row.keep_on_device && !downloaded) return;
      if (await this.#store.forkKeepBoth(row, downloaded, downloaded ? websiteCode(downloaded) : null)) {
        run.changed.add(row.local_id);
        run.conflicts++;
        run.again = true;
      }
      return;
    }
    await this.#store.markConflict(row.local_id, row.local_rev);
    run.changed.add(row.local_id);
    if (row.sync_status !== 'conflict') run.conflicts++;
  }

  async #deletedStep(run: Run, row: ProjectRow, resolution: DeletedOnWebsite): Promise<void> {
    if (resolution === 'ask') {
      await this.#store.markConflict(row.local_id, row.local_rev);
      run.changed.add(row.local_id);
      if (row.sync_status !== 'conflict') run.conflicts++;
    } else if (resolution === 'unlinkKeep') {
      await this.#store.unlinkDeletedOnWebsite(row, { keepOnDevice: true });
      run.changed.add(row.local_id);
      run.infos.push(`"${row.project_name}" was deleted on the website. Your copy is kept on this device and no longer synced.`);
    } else {
      await this.#store.relinkAsNew(row.local_id, row.local_rev);
      run.changed.add(row.local_id);
      run.again = true;
    }
  }

  async #sendQueue(run: Run, queue: Queued[]): Promise<void> {
    let batch: Queued[] = [];
    let size = 0;
    for (const q of queue) {
      const s = itemSize(q.item);
      if (batch.length && (batch.length >= batchItems || size + s > batchBytes)) {
        await this.#sendBatch(run, batch);
        batch = [];
        size = 0;
      }
      batch.push(q);
      size += s;
    }
    if (batch.length) await this.#sendBatch(run, batch);
  }

  async #sendBatch(run: Run, batch: Queued[]): Promise<void> {
    if (!this.#stillValid(run)) throw new SilentStop();
    const size = batch.reduce((n, q) => n + itemSize(q.item), 0);
    const timeout = 30_000 + 10_000 * Math.ceil(size / 1_048_576);
    let results: UploadResult[];
    try {
      results = await this.#api.upload(batch.map((q) => q.item), timeout);
    } catch (e) {
      if (isAuthFailure(e)) throw new AuthStop();
      const status = statusOf(e);
      const slow = isTimeout(e) || status === 408 || isNoAnswer(e);
      if (batch.length > 1 && (status === 413 || (slow && size > splitAboveBytes))) {
        const half = Math.ceil(batch.length / 2);
        await this.#sendBatch(run, batch.slice(0, half));
        await this.#sendBatch(run, batch.slice(half));
        return;
      }
      const text = ideErrorText(e, 'The upload failed.');
      const transient = isNoAnswer(e) || isTimeout(e) || status === 408 || status === 429 || (status !== undefined && status >= 500);
      for (const q of batch) {
        if (status === 413) await this.#store.markRejected(q.row.local_id, q.row.local_rev, text);
        else await this.#store.markFailed(q.row.local_id, q.row.local_rev, text, { transient });
        run.changed.add(q.row.local_id);
        run.failed++;
      }
      if (status === 429) throw new SilentStop();
      return;
    }
    const byId = new Map<string, UploadResult>();
    for (const r of results) if (r && typeof r === 'object') byId.set(String(r.id), r);
    for (const q of batch) await this.#outcome(run, q, byId.get(q.item.id));
  }

  async #fail(run: Run, q: Queued, message: string, transient: boolean): Promise<void> {
    await this.#store.markFailed(q.row.local_id, q.row.local_rev, message, { transient });
    run.changed.add(q.row.local_id);
    run.failed++;
  }

  async #outcome(run: Run, q: Queued, result: UploadResult | undefined): Promise<void> {
    const { row, item } = q;
    if (!result) return this.#fail(run, q, "The website didn't answer for this project.", true);
    const { conflict_policy: policy } = await this.#store.getSettings(run.userId);
    switch (result.status) {
      case 'created':
      case 'updated':
      case 'unchanged': {
        if (!result.hash) return this.#fail(run, q, "The website didn't confirm the upload.", false);
        const open = this.#open.localId === row.local_id;
        await this.#store.markSynced(row.local_id, row.local_rev, result.hash, !row.keep_on_device && !open, item.id);
        run.changed.add(row.local_id);
        if (!(result.status === 'unchanged' && row.sync_status === 'synced')) run.synced++;
        return;
      }
      case 'deleted':
        await this.#store.removeRow(row.local_id, row.local_rev);
        run.changed.add(row.local_id);
        run.synced++;
        return;
      case 'conflict': {
        const server = result.server;
        if (!server || typeof server !== 'object') return this.#fail(run, q, "The website's answer was incomplete.", false);
        const fresh = (await this.#store.getProject(row.local_id)) ?? row;
        const own = typeof server.source_value === 'string' && fresh.pushed_fingerprints.includes(await websiteFingerprint(server));
        if (own) return this.#rebase(run, row, server.hash);
        if (item.deleted) {
          const d = changedOnWebsite(policy);
          if (d === 'forceDelete') return this.#rebase(run, row, server.hash);
          if (d === 'keepWebsite') {
            await this.#pull(run, row, server, true);
            run.infos.push(`"${row.project_name}" was changed on the website, so it was not deleted.`);
            return;
          }
          await this.#store.markConflict(row.local_id, row.local_rev);
          run.changed.add(row.local_id);
          if (row.sync_status !== 'conflict') run.conflicts++;
          return;
        }
        const a = bothChanged(policy, this.#editor(row));
        if (a === 'pushOver') return this.#rebase(run, row, server.hash);
        await this.#conflictStep(run, row, a, typeof server.source_value === 'string' ? server : undefined, server);
        return;
      }
      case 'gone':
        await this.#deletedStep(run, row, deletedOnWebsite(policy));
        return;
      case 'forbidden':
        if (item.deleted) {
          await this.#store.removeRow(row.local_id, row.local_rev);
          run.changed.add(row.local_id);
        } else {
          await this.#store.relinkAsNew(row.local_id, row.local_rev);
          run.changed.add(row.local_id);
          run.again = true;
        }
        return;
      case 'invalid': {
        await this.#store.markRejected(row.local_id, row.local_rev, serverValidationText(result.error));
        run.changed.add(row.local_id);
        run.failed++;
        return;
      }
      default:
        return this.#fail(run, q, "The website couldn't save this project right now.", true);
    }
  }

  async #rebase(run: Run, row: ProjectRow, hash: string): Promise<void> {
    await this.#store.rebaseOnServer(row.local_id, row.local_rev, hash);
    run.changed.add(row.local_id);
    run.again = true;
  }

  // Calls of My Codes

  #signedIn(message: string): { token: string; userId: number } {
    const token = this.#token();
    const userId = userIdOf(token);
    if (!token || !userId) throw new IdeUserError(message);
    return { token, userId };
  }

  async listWebsiteProjects(): Promise<WebsiteProject[]> {
    this.#signedIn('Sign in to see your website projects.');
    if (!this.#online()) throw new IdeUserError("You're offline.");
    return this.#api.list();
  }

  async storeFromWebsite(serverId: string, keepOnDevice: boolean): Promise<ProjectRow> {
    const { userId } = this.#signedIn('Sign in to open your website projects.');
    if (!this.#online()) throw new IdeUserError("You're offline.");
    const found = (await this.#api.download([serverId], 60_000)).find((p) => p && String(p.id) === serverId && typeof p.source_value === 'string');
    if (!found) throw new IdeUserError('This project is no longer on the website.');
    if (!lookupLanguage(Number(found.language_id)).openable) {
      throw new IdeUserError(unopenableMessage(found.project_name, Number(found.language_id)));
    }
    return this.#store.storeFromServer(userId, found, websiteCode(found), keepOnDevice);
  }

  async resolveConflictManually(localId: string, choice: ManualChoice): Promise<SyncResult> {
    const { token, userId } = this.#signedIn('Sign in to sync your projects.');
    if (!this.#online()) throw new IdeUserError("You're offline.");
    if (this.#running) throw new IdeUserError('Syncing is in progress. Try again in a moment.');
    const row = await this.#store.getProject(localId);
    if (!row || row.user_id !== userId) throw new IdeUserError('Project not found');
    const run = new Run('manual', token, userId);
    const id = effectiveServerId(row);
    const website = (await this.#downloadAll(run, [id], 50, 30_000)).get(id);
    if (row.pending_delete) {
      if (website) {
        if (choice === 'prefer_device') await this.#store.rebaseOnServer(row.local_id, row.local_rev, website.hash);
        else await this.#pull(run, row, website, true);
      } else {
        await this.#store.removeRow(row.local_id, row.local_rev);
      }
    } else if (website) {
      if (choice === 'prefer_device') await this.#store.rebaseOnServer(row.local_id, row.local_rev, website.hash);
      else if (choice === 'prefer_website') await this.#pull(run, row, website);
      else await this.#store.forkKeepBoth(row, website, websiteCode(website));
    } else {
      await this.#deletedStep(run, row, choice === 'prefer_website' ? 'unlinkKeep' : 'relink');
    }
    for (const line of run.infos) this.#notify('info', line);
    return this.syncPending({ mode: 'manual' });
  }
}

export const ideSync = new IdeSync();
