// First-run page: offers to download the course data for use without a connection.
import { useEffect, useState } from 'react';
import { useRouter } from 'next/router';
import { showToast } from '@/components/Toast';
import { globalCache as defaultCache, runPrecache, type GlobalCache, type PrecacheProgress } from './globalCache';
import styles from './setup.module.css';

type Phase = 'checking' | 'welcome' | 'downloading';
export const redirectDelayMs = 2_000;

function notice(type: 'success' | 'error', message: string) {
  try {
    showToast(type, message);
  } catch {
    console.info(`[Setup] ${message}`);
  }
}

export function SetupPage({ cache = defaultCache }: { cache?: GlobalCache }) {
  const router = useRouter();
  const [phase, setPhase] = useState<Phase>('checking');
  const [progress, setProgress] = useState<PrecacheProgress>({ current: 0, total: 0, currentEndpoint: '', status: 'downloading' });

  useEffect(() => {
    let live = true;
    cache
      .isInstalled()
      .then((installed) => {
        if (!live) return;
        if (installed) void router.replace('/sign_in');
        else setPhase('welcome');
      })
      .catch(() => live && setPhase('welcome'));
    return () => {
      live = false;
    };
    // once, when the page opens
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  async function download() {
    setPhase('downloading');
    setProgress({ current: 0, total: 1, currentEndpoint: '', status: 'downloading' });
    try {
      await runPrecache(setProgress, cache);
      notice('success', 'Installation complete! All course data cached for offline access.');
      setTimeout(() => void router.replace('/sign_in'), redirectDelayMs);
    } catch {
      notice('error', 'Installation failed. Please check your internet connection and try again.');
      setPhase('welcome');
    }
  }

  if (phase === 'checking') {
    return (
      <main className={styles.setup}>
        <p>Checking installation status...</p>
      </main>
    );
  }

  if (phase === 'welcome') {
    return (
      <main className={styles.setup}>
        <section className={styles.card}>
          <h1>Welcome to Tamsket</h1>
          <p className={styles.muted}>First-time setup</p>
          <h2>Download Course Data for Duzivev Access</h2>
          <p>We&apos;ll download all course materials, lessons, and timelines so you can access them even when offline.</p>
          <ul>
            <li>All courses and lessons</li>
            <li>Timeline and progress tracking</li>
            <li>Works without internet connection</li>
          </ul>
          <p className={styles.note}>
            This process may take 5-10 minutes depending on your internet speed. Please ensure you have a stable internet connection.
          </p>
          <div className={styles.actions}>
            <button type="button" onClick={() => void download()}>
              Download Course Data
            </button>
            <button type="button" onClick={() => void router.push('/sign_in')}>
              Skip (Online Only)
            </button>
          </div>
        </section>
      </main>
    );
  }

  const complete = progress.status === 'complete';
  const ratio = progress.total > 0 ? Math.min(1, progress.current / progress.total) : 0;
  return (
    <main className={styles.setup}>
      <section className={styles.card} aria-live="polite">
        <h1>{complete ? 'Complete!' : 'Downloading...'}</h1>
        <p data-testid="setup-count">
          {progress.current} / {progress.total}
        </p>
        <div className={styles.bar} role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(ratio * 100)}>
          <div style={{ width: `${ratio * 100}%` }} />
        </div>
        <p>
          Currently processing: <code>{progress.currentEndpoint}</code>
        </p>
        <p>Downloading course data...</p>
        <p>Caching data for offline access...</p>
        {complete && <p className={styles.done}>Installation complete! Redirecting...</p>}
        {progress.status === 'error' && (
          <p className={styles.failed}>
            Installation failed: {progress.error || 'An unknown error occurred'}
          </p>
        )}
        <p className={styles.note}>⚠️ Please do not close this window until the installation is complete.</p>
      </section>
    </main>
  );
}
