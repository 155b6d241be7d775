// The lab's local storage: the open project, its name and server id, and the settings.
import { userStorage } from '@/lib/userStorage';
import { type ProjectFiles, emptyProject, parseStoredFiles, serverCode } from './files';

export const keys = {
  code: 'OVXWebDevCode',
  id: 'OVXWebDevCodeId',
  name: 'OVXWebDevCodeName',
  autosave: 'OVXWebDevAutosave',
  fontSize: 'OVXWebDevFontSize',
  theme: 'OVXWebDevTheme',
  autoComplete: 'autoComplete',
  textWrap: 'textWrap',
  imported: 'myWebCode',
  /** The open server project's files as the server held them when opened or last saved: the base of a save. */
  saved: 'OVXWebDevCodeSaved',
  /** A first save sent without its answer yet: {title, code}. */
  creating: 'OVXWebDevCodeCreating',
} as const;

export type LabTheme = 'dracula' | 'default';
export interface Settings {
  autosave: boolean;
  theme: LabTheme;
  fontSize: number;
  autoComplete: boolean;
  textWrap: boolean;
}

export const minFontSize = 15;
export const maxFontSize = 37;
export const defaultSettings: Settings = { autosave: false, theme: 'dracula', fontSize: 16, autoComplete: true, textWrap: false };

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** The keys of the open project: the signed-in user's own, so the next user neither sees nor saves it. */
export const projectKeys = [keys.code, keys.id, keys.name, keys.saved, keys.creating] as const;

/** The lab's storage seen by the user `userId`: the project's keys are that user's, the settings shared. */
export const labStorage = (storage: Store, userId: number | string): Store => userStorage(storage, userId, projectKeys);

/**
 * Whether the stored project holds work the server does not: a server project whose files differ
 * from those it last had (or whose saved files are not known), or a project without an id whose
 * files are neither the demo nor empty.
 */
export function unsavedProject(store: Store, demo: () => ProjectFiles): ProjectFiles | null {
  const files = parseStoredFiles(store.getItem(keys.code));
  if (!files) return null;
  const code = serverCode(files);
  const id = store.getItem(keys.id);
  if (id) {
    try {
      const kept = JSON.parse(store.getItem(keys.saved) ?? 'null') as { id?: unknown; files?: unknown } | null;
      const saved = kept && kept.id === id ? parseStoredFiles(JSON.stringify(kept.files)) : null;
      return saved && serverCode(saved) === code ? null : files;
    } catch {
      return files;
    }
  }
  return code === serverCode(demo()) || code === serverCode(emptyProject()) ? null : files;
}

/** Writes that fail (a full store) are logged; the work stays in memory. */
export function put(store: Store, key: string, value: string) {
  try {
    store.setItem(key, value);
  } catch (e) {
    console.error(`web lab: could not store ${key}:`, e);
  }
}

export function storeFiles(store: Store, files: ProjectFiles, key: string = keys.code) {
  put(store, key, JSON.stringify(files));
}

export function writeSettings(store: Store, s: Settings) {
  put(store, keys.autosave, String(s.autosave));
  put(store, keys.theme, s.theme);
  put(store, keys.fontSize, String(s.fontSize));
  put(store, keys.autoComplete, String(s.autoComplete));
  put(store, keys.textWrap, String(s.textWrap));
}

export const clampFontSize = (n: number) => Math.min(maxFontSize, Math.max(minFontSize, Math.round(n)));

export function readSettings(store: Store): Settings {
  const size = Number(store.getItem(keys.fontSize));
  return {
    autosave: store.getItem(keys.autosave) === 'true',
    theme: store.getItem(keys.theme) === 'default' ? 'default' : 'dracula',
    fontSize: Number.isFinite(size) && size > 0 ? clampFontSize(size) : defaultSettings.fontSize,
    autoComplete: store.getItem(keys.autoComplete) !== 'false',
    textWrap: store.getItem(keys.textWrap) === 'true',
  };
}

export interface StartState {
  settings: Settings;
  files: ProjectFiles;
  name: string | null;
  id: string | null;
  /** Autosave is off and the unsaved project was brought back rather than the demo. */
  restored?: boolean;
}

/**
 * The start of the lab: missing settings get their defaults; with autosave on the stored files and
 * name come back (no stored files: the demo is stored, the name removed). With autosave off a
 * project holding unsaved work comes back with its id and name (`restored`); otherwise the stored
 * id and name go and the demo is stored.
 */
export function start(store: Store, demo: () => ProjectFiles): StartState {
  const defaults: [string, string][] = [
    [keys.autosave, String(defaultSettings.autosave)],
    [keys.fontSize, String(defaultSettings.fontSize)],
    [keys.theme, defaultSettings.theme],
    [keys.autoComplete, String(defaultSettings.autoComplete)],
    [keys.textWrap, String(defaultSettings.textWrap)],
  ];
  for (const [k, v] of defaults) if (store.getItem(k) === null) put(store, k, v);
  const settings = readSettings(store);
  if (settings.autosave) {
    const stored = parseStoredFiles(store.getItem(keys.code));
    if (stored) return { settings, files: stored, name: store.getItem(keys.name), id: store.getItem(keys.id) || null };
    const files = demo();
    storeFiles(store, files);
    store.removeItem(keys.name);
    return { settings, files, name: null, id: store.getItem(keys.id) || null };
  }
  const unsaved = unsavedProject(store, demo);
  if (unsaved) return { settings, files: unsaved, name: store.getItem(keys.name), id: store.getItem(keys.id) || null, restored: true };
  store.removeItem(keys.id);
  store.removeItem(keys.name);
  store.removeItem(keys.saved);
  store.removeItem(keys.creating);
  const files = demo();
  storeFiles(store, files);
  return { settings, files, name: null, id: null };
}
