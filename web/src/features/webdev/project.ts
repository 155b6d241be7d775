// The open project of the web lab: its files, its server id (or none) and its name. The files and
// the id are one working copy kept in the lab's own keys ("OVXWebDevCode" holds the files map,
// "OVXWebDevCodeId" the id beside it), so files typed into one project are never stored, shown
// or saved under another project's id: every change of project rebinds the copy.
import { type DocumentIdentity, type DraftRecord, WorkingCopy } from '@/lib/workingCopy';
import { type ProjectFiles, parseStoredFiles } from './files';
import { keys, put } from './storage';

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export const projectKind = 'webdev-project';
/** The identity of a project: its server id, or "" for one the server has not given an id. */
export const projectIdentity = (serverId: string | null): DocumentIdentity => ({ kind: projectKind, id: serverId ?? '' });

/**
 * The lab's keys seen as the working copy's one record under "OVXWebDevCode". A write takes the
 * stored id away before the files go in and puts the new one back after them, so a write cut
 * short (a full store) leaves files without an id, never files under another project's id.
 */
export function labRecordStore(store: Store): Store {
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
      if ((store.getItem(keys.id) ?? '') !== record.id) store.removeItem(keys.id);
      store.setItem(keys.code, JSON.stringify(record.value));
      if (record.id) store.setItem(keys.id, record.id);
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
      storage: () => labRecordStore(store()),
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
  }

  /** The server saved this project under `serverId`: the files as they are now are that project. */
  saved(serverId: string, name: string): void {
    this.#copy.rebind(projectIdentity(serverId), { carry: true });
    this.#generation++;
    this.#name = name;
    this.#write();
    this.#storeName(name);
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
    if (name === null) {
      try {
        this.#store().removeItem(keys.name);
      } catch {
        // nothing kept
      }
    } else put(this.#store(), keys.name, name);
  }
}
