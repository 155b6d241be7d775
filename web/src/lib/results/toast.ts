// Notices from background senders; a page without the toast provider only logs them.
import { showToast } from '@/components/Toast';

export type Notice = (type: 'success' | 'error' | 'info' | 'warning', message: string) => void;

export const toastNotice: Notice = (type, message) => {
  try {
    showToast(type, message);
  } catch {
    console.info(`[Notice] ${type}: ${message}`);
  }
};

export function raise(name: string, detail?: unknown): void {
  try {
    window.dispatchEvent(new CustomEvent(name, { detail }));
  } catch {
    // no window
  }
}

export function listenTo<T>(name: string, listener: (detail: T) => void): () => void {
  const handler = (e: Event) => listener((e as CustomEvent<T>).detail);
  window.addEventListener(name, handler);
  return () => window.removeEventListener(name, handler);
}

/** "s" when the count calls for a plural. */
export const plural = (n: number, when: (n: number) => boolean) => (when(n) ? 's' : '');
