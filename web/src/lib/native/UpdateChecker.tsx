// Offers a newer version of the application: check, download with progress, install, restart.
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from 'react';
import type { Notify } from './fileExport';
import { checkForUpdate, relaunch, type DownloadEvent, type Update } from './updater';

type Phase = 'hidden' | 'offered' | 'downloading' | 'installing';

// The dialog's pieces load when there is an update to offer.
const UpdateDialog = lazy(() => import('./UpdateDialog'));

export interface UpdateCheckerProps {
  checkOnMount?: boolean;
  /** Milliseconds between silent checks (an hour unless given); 0 for none. */
  checkInterval?: number;
  /** The current route path; some pages must not be interrupted by an install. */
  pathname: string;
  /** The route's query: the learner's problem page is a contest only with an attempt. */
  query?: Record<string, unknown>;
  notify: Notify;
}

function failureText(e: unknown): string {
  if (typeof e === 'string' && e) return e;
  const m = (e as any)?.message;
  return m ? String(m) : 'Unknown error';
}

/** Pages with a running test or contest; installing there would end it. */
export function isTestInProgress(pathname: string, query: Record<string, unknown> = {}): boolean {
  const path = pathname.length > 1 ? pathname.replace(/\/$/, '') : pathname;
  if (path === '/placement_preparation' || pathname.startsWith('/ai_interview')) return true;
  // the timed online test, and the contest layout of the problem page
  if (path === '/test' || path === '/panel/code_editor/problem') return true;
  return path === '/app/code_editor/problem' && (Boolean(query.hackathonId) || Boolean(query.attachmentId));
}

/** Percentage of a download: 0 until the total is known. */
export function downloadPercent(downloaded: number, total: number): number {
  return total > 0 ? Math.round((downloaded / total) * 100) : 0;
}

export default function UpdateChecker({ checkOnMount = true, checkInterval = 3_600_000, pathname, query, notify }: UpdateCheckerProps) {
  const [phase, setPhase] = useState<Phase>('hidden');
  const [update, setUpdate] = useState<Update | null>(null);
  const [progress, setProgress] = useState(0);
  const notifyRef = useRef(notify);
  notifyRef.current = notify;
  // One update at a time: a check during a download or install changes nothing, and a new
  // offer closes the one before it.
  const busy = useRef(false);
  const offered = useRef<Update | null>(null);

  const check = useCallback(async (silent: boolean) => {
    if (busy.current) return;
    console.log('🔍 Checking for updates...');
    try {
      const found = await checkForUpdate();
      if (busy.current) {
        found?.close().catch(() => {});
        return;
      }
      if (found) {
        if (offered.current && offered.current !== found) offered.current.close().catch(() => {});
        offered.current = found;
        setUpdate(found);
        setPhase('offered');
        notifyRef.current('info', `🎉 New version ${found.version} is available!`);
      } else if (!silent) {
        notifyRef.current('success', 'You are running the latest version');
      }
    } catch (e) {
      console.warn('Update check failed:', e);
      if (!silent) notifyRef.current('error', `Failed to check for updates: ${failureText(e)}`);
    }
  }, []);

  useEffect(() => {
    const timers: ReturnType<typeof setTimeout>[] = [];
    let interval: ReturnType<typeof setInterval> | undefined;
    if (checkOnMount) timers.push(setTimeout(() => void check(true), 5000));
    if (checkInterval > 0) interval = setInterval(() => void check(true), checkInterval);
    return () => {
      timers.forEach(clearTimeout);
      if (interval) clearInterval(interval);
    };
  }, [checkOnMount, checkInterval, check]);

  useEffect(
    () => () => {
      offered.current?.close().catch(() => {});
      offered.current = null;
    },
    [],
  );

  const dismiss = () => {
    setPhase('hidden');
    update?.close().catch(() => {});
    if (offered.current === update) offered.current = null;
    setUpdate(null);
  };

  const install = async () => {
    if (!update || busy.current) return;
    if (isTestInProgress(pathname, query)) {
      notify('info', 'Finish your test first, then install the update.');
      return;
    }
    busy.current = true;
    setPhase('downloading');
    setProgress(0);
    notify('info', `Downloading update ${update.version}...`);
    let total = 0;
    let downloaded = 0;
    try {
      await update.downloadAndInstall((e: DownloadEvent) => {
        if (e.event === 'Started') {
          total = Number(e.data?.contentLength) || 0;
          downloaded = 0;
        } else if (e.event === 'Progress') {
          downloaded += Number(e.data?.chunkLength) || 0;
          setProgress(downloadPercent(downloaded, total));
        } else if (e.event === 'Finished') {
          setProgress(100);
        }
      });
      setPhase('installing');
      notify('success', 'Update installed! Restarting application...');
      await new Promise((r) => setTimeout(r, 2000));
      await relaunch();
    } catch (e) {
      notify('error', `Failed to install update: ${failureText(e)}`);
      setPhase('offered');
      busy.current = false;
    }
  };

  if (phase === 'hidden' || !update) return null;
  return (
    <Suspense fallback={null}>
      <UpdateDialog update={update} phase={phase} progress={progress} onDismiss={dismiss} onInstall={() => void install()} />
    </Suspense>
  );
}
