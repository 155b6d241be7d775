// Notices of the cache layer, through the interface's toasts; one text at most every 5 s.
export type NoticeType = 'success' | 'error' | 'info' | 'warning';
export type Notifier = (type: NoticeType, message: string) => void;

let notifier: Notifier = (type, message) => console.info(`[Cache] ${type}: ${message}`);
const lastShown = new Map<string, number>();
export const noticeThrottleMs = 5000;

/** The application component hands over its toast function here. */
export function setCacheNotifier(fn: Notifier): void {
  notifier = fn;
}

export function notify(type: NoticeType, message: string): void {
  notifier(type, message);
}

export function throttledNotice(type: NoticeType, message: string, now = Date.now()): void {
  const last = lastShown.get(message);
  if (last !== undefined && now - last < noticeThrottleMs) return;
  lastShown.set(message, now);
  notifier(type, message);
}
