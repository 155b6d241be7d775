// The SQL lab's query history, editor settings and export file name.
import { isoDate } from '@/lib/native/fileExport';

import { historyKey } from './keys';

export { historyKey };
export const themeKey = 'sqlEditorTheme';
export const fontSizeKey = 'sqlEditorFontSize';
export const historyLimit = 50;
export const fontSizes = { min: 12, max: 24, initial: 14 } as const;

export type SqlTheme = 'dark' | 'light';
export interface SqlSettings {
  theme: SqlTheme;
  fontSize: number;
}
export const defaultSettings: SqlSettings = { theme: 'dark', fontSize: fontSizes.initial };

type Store = Pick<Storage, 'getItem' | 'setItem'>;

function quietly(write: () => void) {
  try {
    write();
  } catch (e) {
    console.warn('SQL lab: a setting could not be stored', e);
  }
}

export function readHistory(storage: Store): string[] {
  try {
    const list: unknown = JSON.parse(storage.getItem(historyKey) ?? '[]');
    return Array.isArray(list) ? list.filter((q): q is string => typeof q === 'string').slice(0, historyLimit) : [];
  } catch {
    return [];
  }
}

/** A new query goes to the front; one already in the list stays where it is. */
export function withQuery(history: string[], query: string): string[] {
  return history.includes(query) ? history : [query, ...history].slice(0, historyLimit);
}

export function writeHistory(storage: Store, history: string[]) {
  quietly(() => storage.setItem(historyKey, JSON.stringify(history)));
}

export const clampFontSize = (n: number) => Math.min(fontSizes.max, Math.max(fontSizes.min, Math.round(n)));

export function readSettings(storage: Store): SqlSettings {
  const theme = storage.getItem(themeKey) === 'light' ? 'light' : 'dark';
  const size = Number(storage.getItem(fontSizeKey));
  return { theme, fontSize: Number.isFinite(size) && size > 0 ? clampFontSize(size) : fontSizes.initial };
}

export function writeSettings(storage: Store, s: SqlSettings) {
  quietly(() => {
    storage.setItem(themeKey, s.theme);
    storage.setItem(fontSizeKey, String(s.fontSize));
  });
}

/** "{database}_{YYYY-MM-DD}.db" in local time. */
export function exportFileName(database: string, date = new Date()): string {
  return `${database}_${isoDate(date)}.db`;
}

/** The list's short form of a query: its first 50 characters. */
export const historyLabel = (q: string) => (q.length > 50 ? `${q.slice(0, 50)}...` : q);
