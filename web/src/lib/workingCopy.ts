// The working copy of one document a user types into: which document it is, the server version the
// edits started from, and a local draft written as the user types, so a reload, a closed window or
// a failed save loses nothing and a restore never silently lands on a newer server version.
//
// One record per storage key: {v, kind, id, base, original, value, at}. `original` is the saved
// state the edits started from; with it a stale draft can be merged field by field (threeWayMerge).

/** Which document: its kind ("resume", "practice-code", ...) and its id (a server id, or a draft id before the server gives one). */
export interface DocumentIdentity {
  kind: string;
  id: string;
}

/** The server's state of a document: its value and its version (update time, saved text, ...). */
export interface ServerState<T> {
  value: T;
  version: string | null;
}

export interface DraftRecord<T> {
  v: 1;
  kind: string;
  id: string;
  /** The server version the edits started from. */
  base: string | null;
  /** The saved value the edits started from. */
  original: T;
  value: T;
  /** When the draft was last written (ms since the epoch). */
  at: number;
}

/** What opening finds: no draft; a draft of the current server version; a draft of an older one. */
export type Restored<T> =
  | { state: 'none' }
  | { state: 'current'; draft: DraftRecord<T> }
  | { state: 'stale'; draft: DraftRecord<T>; merged: T | null; conflicts: string[] };

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface PageEvents {
  addEventListener(type: 'pagehide', listener: () => void): void;
  removeEventListener(type: 'pagehide', listener: () => void): void;
}

export interface WorkingCopyOptions<T> {
  /** The storage key; default draftKey(identity), which follows the identity when it is rebound. */
  key?: string;
  identity: DocumentIdentity;
  storage?: () => Store | null;
  /** Default: JSON texts compared. */
  equals?: (a: T, b: T) => boolean;
  /** Field-wise merge for a stale draft: default threeWayMerge for plain objects, none otherwise. */
  merge?: (original: T, mine: T, theirs: T) => { merged: T; conflicts: string[] } | null;
  /** The wait after the last edit before the draft is written. */
  debounceMs?: number;
  now?: () => number;
  /** The page whose pagehide flushes the draft; default `window` when there is one. */
  target?: PageEvents | null;
  /** Called after each flush that had an edit to write (a label showing whether it is kept). */
  onFlushed?: () => void;
}

/** A storage key of the working copies' own: "tamsket-draft:{kind}:{id}". */
export const draftKey = (identity: DocumentIdentity) => `tamsket-draft:${identity.kind}:${identity.id}`;

/** A new draft id for a document the server has not given an id yet. */
export function newDraftId(): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function') return `draft-${c.randomUUID()}`;
  return `draft-${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

const jsonEquals = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** The page's local storage, or null where there is none (or it cannot be reached). */
export const browserStorage = (): Store | null => {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
};

const isPlainObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** Whether the entries of three lists can be lined up by their `id`: each has a distinct one. */
function keyedEntries(lists: unknown[][]): boolean {
  return lists.every((list) => {
    const ids = list.map((e) => (isPlainObject(e) && (typeof e.id === 'string' || typeof e.id === 'number') ? String(e.id) : null));
    return ids.every((id) => id !== null) && new Set(ids).size === ids.length;
  });
}

const holdsRecords = (...lists: unknown[][]) => lists.some((l) => l.some(isPlainObject));

/**
 * Merges the fields `mine` changed from `original` into `theirs`. Objects are merged member by
 * member; lists of records (a résumé's projects, a test's questions) entry by entry: an entry only
 * one side added, changed or removed keeps that side's change, and entries both sides added are
 * all kept (theirs first); lists of plain values are one field. A field or entry both sides
 * changed to different values is a conflict (its path in `conflicts`, the merged value keeping
 * `theirs`).
 */
export function threeWayMerge<T>(original: T, mine: T, theirs: T): { merged: T; conflicts: string[] } {
  const conflicts: string[] = [];
  const at = (path: string, k: string | number) => (path ? `${path}.${k}` : String(k));
  const walk = (o: unknown, m: unknown, t: unknown, path: string): unknown => {
    if (jsonEquals(m, o)) return t;
    if (jsonEquals(t, o) || jsonEquals(m, t)) return m;
    if (isPlainObject(o) && isPlainObject(m) && isPlainObject(t)) {
      const out: Record<string, unknown> = {};
      const keys = new Set([...Object.keys(o), ...Object.keys(m), ...Object.keys(t)]);
      for (const k of keys) {
        const v = walk(o[k], m[k], t[k], at(path, k));
        if (v !== undefined) out[k] = v;
      }
      return out;
    }
    if (Array.isArray(o) && Array.isArray(m) && Array.isArray(t) && holdsRecords(o, m, t)) return list(o, m, t, path);
    conflicts.push(path || '(whole)');
    return t;
  };
  const list = (o: unknown[], m: unknown[], t: unknown[], path: string): unknown[] => {
    if (keyedEntries([o, m, t])) {
      const byId = (l: unknown[]) => new Map(l.map((e) => [String((e as { id: unknown }).id), e]));
      const [bo, bm, bt] = [byId(o), byId(m), byId(t)];
      const idOf = (e: unknown) => String((e as { id: unknown }).id);
      // theirs' order, then the entries mine holds that theirs does not
      const order = [...t.map(idOf), ...m.map(idOf).filter((id) => !bt.has(id))];
      return order.flatMap((id) => {
        const v = walk(bo.get(id), bm.get(id), bt.get(id), at(path, id));
        return v === undefined ? [] : [v];
      });
    }
    // by place: the entries the original had, then theirs' additions, then mine's
    const shared = Array.from({ length: o.length }, (_, i) => walk(o[i], m[i], t[i], at(path, i))).filter((v) => v !== undefined);
    return [...shared, ...t.slice(o.length), ...m.slice(o.length)];
  };
  return { merged: walk(original, mine, theirs, '') as T, conflicts };
}

/** The words shown when a kept draft started from an older version than the server's. */
export function changedAfterEditsText(thing: string, changedAt: Date | number | string): string {
  const d = new Date(changedAt);
  const when = Number.isNaN(d.getTime())
    ? String(changedAt)
    : d.toLocaleString('en-US', { month: 'long', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit' });
  return `This ${thing} was changed on ${when} after these edits`;
}

/** Removes every key that starts with `prefix` (one user's drafts, an ended attempt's drafts). */
export function removeKeysWithPrefix(prefix: string, storage: Pick<Storage, 'key' | 'length' | 'removeItem'> | null): void {
  if (!storage) return;
  try {
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i++) {
      const k = storage.key(i);
      if (k?.startsWith(prefix)) keys.push(k);
    }
    for (const k of keys) storage.removeItem(k);
  } catch {
    // nothing kept
  }
}

/** Reads a record at `key` when it belongs to `identity`; anything else (another document, unreadable) is none. */
export function readDraft<T>(store: Store | null, key: string, identity: DocumentIdentity): DraftRecord<T> | null {
  if (!store) return null;
  let raw: string | null = null;
  try {
    raw = store.getItem(key);
  } catch {
    return null;
  }
  if (raw === null) return null;
  try {
    const r = JSON.parse(raw) as DraftRecord<T>;
    if (!r || r.v !== 1 || r.kind !== identity.kind || r.id !== identity.id || !('value' in r)) return null;
    return { ...r, base: typeof r.base === 'string' ? r.base : null, at: typeof r.at === 'number' ? r.at : 0 };
  } catch {
    return null;
  }
}

export class WorkingCopy<T> {
  readonly #fixedKey: string | null;
  #identity: DocumentIdentity;
  readonly #storage: () => Store | null;
  readonly #equals: (a: T, b: T) => boolean;
  readonly #merge: WorkingCopyOptions<T>['merge'];
  readonly #debounceMs: number;
  readonly #now: () => number;
  readonly #target: WorkingCopyOptions<T>['target'];
  readonly #onFlushed: WorkingCopyOptions<T>['onFlushed'];
  #saved: ServerState<T> | null = null;
  #pending: T | undefined = undefined;
  #timer: ReturnType<typeof setTimeout> | null = null;
  #disposed = false;
  readonly #onHide = () => this.flush();

  constructor(options: WorkingCopyOptions<T>) {
    this.#fixedKey = options.key ?? null;
    this.#identity = options.identity;
    this.#storage = options.storage ?? browserStorage;
    this.#equals = options.equals ?? jsonEquals;
    this.#merge = options.merge ?? ((o, m, t) => (isPlainObject(o) && isPlainObject(m) && isPlainObject(t) ? threeWayMerge(o, m, t) : null));
    this.#debounceMs = options.debounceMs ?? 400;
    this.#now = options.now ?? Date.now;
    this.#onFlushed = options.onFlushed;
    this.#target = options.target === undefined ? (typeof window === 'undefined' ? null : window) : options.target;
    this.#target?.addEventListener('pagehide', this.#onHide);
  }

  get key(): string {
    return this.#fixedKey ?? draftKey(this.#identity);
  }

  get identity(): DocumentIdentity {
    return this.#identity;
  }

  /** The server state the copy is compared with, once opened or saved. */
  get saved(): ServerState<T> | null {
    return this.#saved;
  }

  /**
   * Opens the document at the server's `saved` state and reports its kept draft. A draft equal to
   * the saved value is dropped. A draft based on another version than `saved.version` is stale:
   * it is offered with the field-wise merge onto the server's value when one is possible.
   */
  open(saved: ServerState<T>): Restored<T> {
    this.#saved = saved;
    const draft = readDraft<T>(this.#storage(), this.key, this.#identity);
    if (!draft) return { state: 'none' };
    if (this.#equals(draft.value, saved.value)) {
      this.#remove();
      return { state: 'none' };
    }
    if (draft.base === saved.version) return { state: 'current', draft };
    const m = this.#merge?.(draft.original, draft.value, saved.value) ?? null;
    return { state: 'stale', draft, merged: m && !m.conflicts.length ? m.merged : null, conflicts: m?.conflicts ?? [] };
  }

  /** The kept draft of this document, whatever its base. */
  peek(): DraftRecord<T> | null {
    return readDraft<T>(this.#storage(), this.key, this.#identity);
  }

  /** The user changed the document: the draft is written after the wait (or at pagehide / flush). */
  edit(value: T): void {
    if (this.#disposed) return;
    this.#pending = value;
    if (this.#timer) clearTimeout(this.#timer);
    this.#timer = setTimeout(() => this.flush(), this.#debounceMs);
  }

  /** Writes a waiting edit now. True when the draft on disk holds every edit. */
  flush(): boolean {
    if (this.#timer) {
      clearTimeout(this.#timer);
      this.#timer = null;
    }
    if (this.#pending === undefined) return true;
    const value = this.#pending;
    this.#pending = undefined;
    const kept = this.#write(value);
    this.#onFlushed?.();
    return kept;
  }

  /** True while an edit waits to be written. */
  get dirtyInMemory(): boolean {
    return this.#pending !== undefined;
  }

  /** The server now holds `state` (a save or a fresh read): a draft equal to it goes, any other is rebased only when asked. */
  markSaved(state: ServerState<T>, { keepNewerEdits = true }: { keepNewerEdits?: boolean } = {}): void {
    this.#saved = state;
    const current = this.#pending ?? this.peek()?.value;
    if (current === undefined || this.#equals(current, state.value) || !keepNewerEdits) {
      this.#pending = undefined;
      if (this.#timer) clearTimeout(this.#timer);
      this.#timer = null;
      this.#remove();
      return;
    }
    // Edits made while the save was on its way stay, now based on the saved version.
    this.#pending = undefined;
    this.#remove();
    this.#write(current);
  }

  /** Drops the draft and any waiting edit. */
  discard(): void {
    this.#pending = undefined;
    if (this.#timer) clearTimeout(this.#timer);
    this.#timer = null;
    this.#remove();
  }

  /**
   * Moves the copy to another document (a new project opened, a draft id replaced by the server's
   * id). A waiting edit is written under the old identity first; nothing is carried across unless
   * `carry` (a draft whose document just got its server id).
   */
  rebind(identity: DocumentIdentity, { carry = false }: { carry?: boolean } = {}): void {
    if (carry) {
      const value = this.#pending ?? this.peek()?.value;
      this.#pending = undefined;
      this.#remove();
      this.#identity = identity;
      if (value !== undefined) this.#write(value);
      return;
    }
    this.flush();
    this.#identity = identity;
    this.#saved = null;
  }

  dispose(): void {
    this.flush();
    this.#disposed = true;
    this.#target?.removeEventListener('pagehide', this.#onHide);
  }

  #write(value: T): boolean {
    const store = this.#storage();
    if (!store) return false;
    const saved = this.#saved;
    if (saved && this.#equals(value, saved.value)) {
      this.#remove();
      return true;
    }
    const prior = readDraft<T>(store, this.key, this.#identity);
    // A draft keeps the base it started from until the server holds it.
    const base = prior ? prior.base : (saved?.version ?? null);
    const original = prior ? prior.original : saved ? saved.value : value;
    const record: DraftRecord<T> = { v: 1, kind: this.#identity.kind, id: this.#identity.id, base, original, value, at: this.#now() };
    try {
      store.setItem(this.key, JSON.stringify(record));
      return true;
    } catch (e) {
      console.warn(`[Drafts] could not keep the ${this.#identity.kind} draft:`, e);
      return false;
    }
  }

  #remove(): void {
    try {
      this.#storage()?.removeItem(this.key);
    } catch {
      // nothing kept
    }
  }
}
