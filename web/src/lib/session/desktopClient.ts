import { isNativeShell } from '@/lib/native/bridge';

/** Marks sign-in and session-sync requests sent from the desktop program. */
export function desktopClientHeader(): Record<string, string> {
  return isNativeShell() ? { 'X-Client-Type': 'desktop' } : {};
}
