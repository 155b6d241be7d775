// The open project of the web lab: its files, its server id (or none) and its name. The files and
// the id are one working copy kept in the lab's own keys ("OVXWebDevCode" holds the files map,
// "OVXWebDevCodeId" the id beside it), so files typed into one project are never stored, shown
// or saved under another project's id: every change of project rebinds the copy.
import { type DocumentIdentity, type DraftRecord, type ServerState, WorkingCopy } from '@/lib/workingCopy';
import { type ProjectFiles, fileNames, parseStoredFiles, serverCode } from './files';
import { keys, put } from './storage';

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export const projectKind = 'webdev-project';
/** The identity of a project: its server id, or "" for one the server has not given an id. */
export const projectIdentity = (serverId: string | null): DocumentIdentity => ({ kind: projectKind, id: serverId ?? '' });

/**
 * The lab's keys seen as the working copy's one record under "OVXWebDevCode". A write takes the
 * stored id away before the files go in and puts the new one back after them, so a write cut
 * short (a full store) leaves files without an id, never files under another project's id.
 * Without `keepId` (someone's project opened by its address) no id is stored: the next start
 * must not take it for one of the user's own.
 */
export function labRecordStore(store: Store, keepId: () => boolean = () => true): Store {
  return {
    getItem(key) {
      if (key !== keys.code) return store.getItem(key);
      const files = parseStoredFiles(store.getItem(keys.code));
      if (!files) return null;
      const record: DraftRecord<ProjectFiles> = {
        v: 1, kind: projectKind, id: store.getItem(keys.id) ?? '', base: null, original: files, value: files, at: 0,
      };
      return JSON.stringify(record);
    },
    setItem(key, text) {
      if (key !== keys.code) {
        store.setItem(key, text);
        return;
      }
      const record = JSON.parse(text) as DraftRecord<ProjectFiles>;
      const id = keepId() ? record.id : '';
      if ((store.getItem(keys.id) ?? '') !== id) store.removeItem(keys.id);
      store.setItem(keys.code, JSON.stringify(record.value));
      if (id) store.setItem(keys.id, id);
    },
    // the stored files are what the lab shows at its next start: they are replaced, never dropped
    removeItem(key) {
      if (key !== keys.code) store.removeItem(key);
    },
  };
}

export interface ProjectState {
  files: ProjectFiles;
  serverId: string | null;
  /** The name shown. */
  name: string | null;
  /** Opened by its address (someone's shared project): saving it is refused. */
  byAddress: boolean;
}

/** The server's state of a project: its files, their code text as the version. */
export const serverState = (files: ProjectFiles): ServerState<ProjectFiles> => ({ value: files, version: serverCode(files) });

/**
 * The base of a project whose saved files are not known (kept before they were): no text, so
 * every file both this copy and the server hold differently is the user's to choose.
 */
export const unknownBase = (files: ProjectFiles): ServerState<ProjectFiles> => ({
  value: Object.fromEntries(fileNames.map((n) => [n, { ...files[n], value: null }])) as unknown as ProjectFiles,
  version: null,
});

/** A first save on its way: the name and code it sent. */
export interface Creating {
  title: string;
  code: string;
}

export class LabProject {
  readonly #store: () => Store;
  readonly #copy: WorkingCopy<ProjectFiles>;
  #files: ProjectFiles;
  #name: string | null;
  #byAddress = false;
  #generation = 0;

  /** The project the lab started with (already in the store). */
  constructor(start: { files: ProjectFiles; serverId: string | null; name: string | null }, store: () => Store = () => window.localStorage) {
    this.#store = store;
    this.#files = start.files;
    this.#name = start.name;
    this.#copy = new WorkingCopy<ProjectFiles>({
      key: keys.code,
      identity: projectIdentity(start.serverId),
      storage: () => labRecordStore(store(), () => !this.#byAddress),
      // every change is written at once, so nothing waits for the page to hide
      debounceMs: 0,
      target: null,
    });
  }

  get state(): ProjectState {
    return { files: this.#files, serverId: this.serverId, name: this.#name, byAddress: this.#byAddress };
  }

  get files(): ProjectFiles {
    return this.#files;
  }

  get serverId(): string | null {
    return this.#copy.identity.id || null;
  }

  /** Changes at every replace and save: an answer that started before it belongs to another project. */
  get generation(): number {
    return this.#generation;
  }

  /** The files the server held when this project was opened or last saved; null for a project without an id. */
  get base(): ServerState<ProjectFiles> | null {
    const id = this.serverId;
    if (!id) return null;
    try {
      const kept = JSON.parse(this.#store().getItem(keys.saved) ?? 'null') as { id?: unknown; files?: unknown } | null;
      const files = kept && kept.id === id ? parseStoredFiles(JSON.stringify(kept.files)) : null;
      return files ? serverState(files) : unknownBase(this.#files);
    } catch {
      return unknownBase(this.#files);
    }
  }

  /** The server now holds `files` for this project (read or saved). */
  rebase(files: ProjectFiles): void {
    const id = this.serverId;
    if (id) put(this.#store(), keys.saved, JSON.stringify({ id, files }));
    else this.#remove(keys.saved);
  }

  /** The first save on its way, when one was sent and not answered. */
  get creating(): Creating | null {
    try {
      const c = JSON.parse(this.#store().getItem(keys.creating) ?? 'null') as Partial<Creating> | null;
      return c && typeof c.title === 'string' && typeof c.code === 'string' ? { title: c.title, code: c.code } : null;
    } catch {
      return null;
    }
  }

  markCreating(c: Creating | null): void {
    if (c) put(this.#store(), keys.creating, JSON.stringify(c));
    else this.#remove(keys.creating);
  }

  /** The user changed the files of this project: stored at once. */
  edit(files: ProjectFiles): void {
    this.#files = files;
    this.#write();
  }

  /** Another project is open: its files, its server id (null: none) and its name. */
  replace(next: { files: ProjectFiles; serverId: string | null; name: string | null; storedName: string | null; byAddress?: boolean }): void {
    this.#copy.rebind(projectIdentity(next.serverId));
    this.#generation++;
    this.#files = next.files;
    this.#name = next.name;
    this.#byAddress = next.byAddress ?? false;
    this.#write();
    this.#storeName(next.storedName);
    // the server's files of a server project; another project's first save is not this one's
    this.rebase(next.files);
    this.markCreating(null);
  }

  /**
   * The server saved this project under `serverId` with `files` (default: the files as they are
   * now); the files as they are now are that project.
   */
  saved(serverId: string, name: string, files: ProjectFiles = this.#files): void {
    this.#copy.rebind(projectIdentity(serverId), { carry: true });
    this.#generation++;
    this.#name = name;
    this.#write();
    this.#storeName(name);
    this.rebase(files);
  }

  /** The open project was deleted on the server: its files stay, without an id or a name. */
  forget(): void {
    this.#copy.rebind(projectIdentity(null), { carry: true });
    this.#generation++;
    this.#name = null;
    this.#write();
    this.#storeName(null);
    this.rebase(this.#files);
  }

  /** The files as they are now, written again (a download stores them). */
  store(): void {
    this.#write();
  }

  #write(): void {
    this.#copy.edit(this.#files);
    this.#copy.flush();
  }

  #storeName(name: string | null): void {
    if (name === null) this.#remove(keys.name);
    else put(this.#store(), keys.name, name);
  }

  #remove(key: string): void {
    try {
      this.#store().removeItem(key);
    } catch {
      // nothing kept
    }
  }
}
