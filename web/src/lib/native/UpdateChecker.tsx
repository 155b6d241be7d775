// Offers a newer version of the application: check, download with progress, install, restart.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Notify } from './fileExport';
import { checkForUpdate, relaunch, type DownloadEvent, type Update } from './updater';

type Phase = 'hidden' | 'offered' | 'downloading' | 'installing';

export interface UpdateCheckerProps {
  checkOnMount?: boolean;
  /** Milliseconds between silent checks; 0 for none. */
  checkInterval?: number;
  /** The current route path; some pages must not be interrupted by an install. */
  pathname: string;
  notify: Notify;
}

function failureText(e: unknown): string {
  if (typeof e === 'string' && e) return e;
  const m = (e as any)?.message;
  return m ? String(m) : 'Unknown error';
}

/** Pages with a running test; installing there would end it. */
export function isTestInProgress(pathname: string): boolean {
  return pathname === '/placement_preparation' || pathname === '/placement_preparation/' || pathname.startsWith('/ai_interview');
}

/** Percentage of a download: 0 until the total is known. */
export function downloadPercent(downloaded: number, total: number): number {
  return total > 0 ? Math.round((downloaded / total) * 100) : 0;
}

export default function UpdateChecker({ checkOnMount = true, checkInterval = 0, pathname, notify }: UpdateCheckerProps) {
  const [phase, setPhase] = useState<Phase>('hidden');
  const [update, setUpdate] = useState<Update | null>(null);
  const [progress, setProgress] = useState(0);
  const notifyRef = useRef(notify);
  notifyRef.current = notify;

  const check = useCallback(async (silent: boolean) => {
    console.log('🔍 Checking for updates...');
    try {
      const found = await checkForUpdate();
      if (found) {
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

  const dismiss = () => {
    setPhase('hidden');
    update?.close().catch(() => {});
    setUpdate(null);
  };

  const install = async () => {
    if (!update) return;
    if (isTestInProgress(pathname)) {
      notify('info', 'Finish your test first, then install the update.');
      return;
    }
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
    }
  };

  if (phase === 'hidden' || !update) return null;
  const busy = phase === 'downloading' || phase === 'installing';
  return (
    <div className="update-checker" role="dialog" aria-label="Update Available" style={{ position: 'fixed', top: 16, right: 16, zIndex: 1000 }}>
      <div className="update-checker__header">
        <h3>Update Available</h3>
        {!busy && (
          <button type="button" aria-label="Close" onClick={dismiss}>
            ×
          </button>
        )}
      </div>
      <p>
        <strong>New Version:</strong> {update.version}
      </p>
      <p>
        <strong>Current:</strong> {update.currentVersion}
      </p>
      {update.body ? (
        <div>
          <strong>What&apos;s New:</strong>
          <pre>{update.body}</pre>
        </div>
      ) : null}
      {phase === 'downloading' && (
        <div className="update-checker__progress">
          <span>Downloading...</span> <span data-testid="update-progress">{progress}%</span>
          <div className="update-checker__bar" style={{ width: `${progress}%` }} />
        </div>
      )}
      {phase === 'installing' && <p>Installing update...</p>}
      {!busy && (
        <div className="update-checker__actions">
          <button type="button" onClick={() => void install()}>
            Update Now
          </button>
          <button type="button" onClick={dismiss}>
            Later
          </button>
        </div>
      )}
    </div>
  );
}
