// Start-up diagnostics sent to the shell's boot log: what the page sees of its stored session.
import { hasBridge } from './bridge';
import { bootReport } from './commands';

export type BootTag = 'app-boot:pre-sync' | 'app-boot:post-sync' | 'dashboard-gate:FAILED';

function hasTokenCookie(): number {
  try {
    return document.cookie.split(';').some((c) => c.trim().split('=')[0] === 'token') ? 1 : 0;
  } catch {
    return 0;
  }
}

/** "{tag} onLine={} ls={} ck={} persist={} expiry={} href={}". */
export function bootReportLine(tag: string): string {
  const onLine = typeof navigator === 'undefined' ? 'n/a' : String(navigator.onLine);
  let ls: number = -1;
  let persist: number = -1;
  let expiry: string;
  try {
    ls = localStorage.getItem('token') ? 1 : 0;
    persist = localStorage.getItem('persist:root') ? 1 : 0;
    expiry = localStorage.getItem('token_expiry') ?? 'none';
  } catch (e) {
    expiry = `ls-throw:${e}`;
  }
  const href = typeof location === 'undefined' ? '' : location.pathname;
  return `${tag} onLine=${onLine} ls=${ls} ck=${hasTokenCookie()} persist=${persist} expiry=${expiry} href=${href}`;
}

/** Sends one line; skipped outside the shell, every failure swallowed. */
export async function sendBootReport(tag: BootTag | string): Promise<void> {
  if (!hasBridge()) return;
  try {
    await bootReport(bootReportLine(tag));
  } catch {
    // diagnostics never fail the start
  }
}
