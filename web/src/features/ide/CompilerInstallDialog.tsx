// Installs a missing toolchain, following the native install progress events.
import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke, listen } from '@/lib/native/bridge';
import type { IdeLanguage } from './languages';
import { errorMessage } from './runSession';

const sizes: Record<string, [string, string]> = {
  c: ['~150 MB', '2-5 min'],
  cpp: ['~150 MB', '2-5 min'],
  java: ['~200 MB', '3-7 min'],
  javascript: ['~50 MB', '1-3 min'],
  php: ['~80 MB', '2-4 min'],
  python: ['~100 MB', '2-5 min'],
  pythonml: ['~100 MB', '2-5 min'],
};

const stageTitles: Record<string, string> = {
  downloading: '📥 Downloading',
  extracting: '📦 Extracting',
  verifying: '✓ Verifying',
  installing: '⚙️ Installing',
  finalizing: '🎯 Finalizing',
};

export function phaseText(progress: number): string {
  if (progress < 10) return 'Initializing...';
  if (progress < 30) return 'Preparing download...';
  if (progress < 55) return 'Downloading files...';
  if (progress < 85) return 'Extracting archive...';
  if (progress < 98) return 'Verifying installation...';
  return 'Completing setup...';
}

type Panel = 'checking' | 'offer' | 'installing' | 'success' | 'failed';
interface Status {
  stage: string;
  message: string;
  progress: number;
}

export interface CompilerInstallDialogProps {
  language: IdeLanguage;
  onClose(): void;
  onComplete(): void;
}

const clamp = (n: unknown) => {
  const v = Number(n);
  return Number.isFinite(v) ? Math.min(100, Math.max(0, v)) : 0;
};

export function CompilerInstallDialog({ language, onClose, onComplete }: CompilerInstallDialogProps) {
  const name = language.compile === 'typescript' ? 'Node.js' : language.name;
  const key = language.nativeKey;
  const [panel, setPanel] = useState<Panel>('checking');
  const [status, setStatus] = useState<Status>({ stage: 'initializing', message: 'Initializing...', progress: 0 });
  const [failure, setFailure] = useState('');
  const [logs, setLogs] = useState<string[]>([]);
  const pendingLogs = useRef<string[]>([]);
  const panelRef = useRef<Panel>('checking');
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const closed = useRef(false);
  const complete = useRef(onComplete);
  complete.current = onComplete;
  const close = useRef(onClose);
  close.current = onClose;

  const later = (ms: number, fn: () => void) => {
    timers.current.push(setTimeout(() => !closed.current && fn(), ms));
  };
  const show = (p: Panel) => {
    panelRef.current = p;
    setPanel(p);
  };
  const log = useCallback((text: string) => {
    pendingLogs.current.push(`[${new Date().toLocaleTimeString()}] ${text}`);
  }, []);

  useEffect(() => {
    const t = setInterval(() => {
      if (!pendingLogs.current.length) return;
      const batch = pendingLogs.current;
      pendingLogs.current = [];
      setLogs((all) => [...all, ...batch]);
    }, 100);
    return () => clearInterval(t);
  }, []);

  const fail = (message: string) => {
    setFailure(message);
    show('failed');
  };

  const onProgress = (payload: any) => {
    if (panelRef.current !== 'installing') return;
    const progress = clamp(payload?.progress);
    const message = typeof payload?.message === 'string' && payload.message ? payload.message : '';
    if (message) log(`📊 ${progress}% - ${message}`);
    const stage = typeof payload?.stage === 'string' && payload.stage ? payload.stage : 'processing';
    setStatus({ stage, message: message || 'Processing...', progress });
    if (stage === 'error') {
      log('❌ Installation failed. Please check logs and try again.');
      fail(message || 'Installation failed');
    } else if (stage === 'complete') {
      show('success');
      log('✅ Installation complete! Compiler installed to system software directory.');
      log('🎉 Compiler ready for offline coding!');
      later(300, async () => {
        try {
          const path = await invoke<string | null>('get_compiler_path', { language: key });
          log(`📍 Compiler installed at: ${path}`);
          const ok = await invoke<boolean>('check_compiler', { language: key });
          log(ok ? '✅ Compiler verification successful!' : '⚠️ Compiler installed but verification failed');
        } catch (e) {
          log(`⚠️ Could not verify installation path: ${errorMessage(e)}`);
        }
      });
      later(800, () => complete.current());
    }
  };
  const progressRef = useRef(onProgress);
  progressRef.current = onProgress;

  const check = async () => {
    log('🔍 Checking compiler status in system software directory...');
    setStatus({ stage: 'checking', message: 'Checking compiler...', progress: 10 });
    try {
      const ready = await invoke<boolean>('check_compiler', { language: key });
      if (closed.current) return;
      if (ready) {
        try {
          const path = await invoke<string | null>('get_compiler_path', { language: key });
          log(path ? `✅ Found compiler at: ${path}` : '⚠️ Compiler found but path verification failed');
        } catch {
          log('⚠️ Compiler found but path verification failed');
        }
        log('✅ Compiler already installed');
        setStatus({ stage: 'complete', message: 'Compiler ready!', progress: 100 });
        show('success');
        complete.current();
        later(1500, () => close.current());
      } else {
        log('⚠️ Compiler not found - Starting auto-installation...');
        log('📁 Compiler will be installed to system software project directory');
        setStatus({ stage: 'not_found', message: 'Compiler not installed', progress: 0 });
        show('offer');
      }
    } catch (e) {
      const message = errorMessage(e);
      log(`❌ Error: ${message}`);
      setStatus({ stage: 'error', message: message || 'Check failed', progress: 0 });
      fail(message || 'Check failed');
    }
  };

  useEffect(() => {
    closed.current = false;
    const offs: (() => void)[] = [];
    Promise.all([
      listen<unknown>('compiler_download_progress', (e) => {
        if (e.payload && typeof e.payload === 'object') progressRef.current(e.payload);
      }),
      listen<unknown>('compiler-download-progress', (e) => {
        if (typeof e.payload === 'string') log(e.payload);
        else if (e.payload && typeof e.payload === 'object') progressRef.current(e.payload);
      }),
    ]).then(
      (fns) => {
        if (closed.current) fns.forEach((f) => f());
        else offs.push(...fns);
        void check();
      },
      () => {
        log('❌ Failed to set up event listeners');
        later(500, () => void check());
      },
    );
    return () => {
      closed.current = true;
      offs.forEach((f) => f());
      timers.current.forEach(clearTimeout);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const install = async () => {
    log('📥 Starting compiler download to system software directory...');
    log('🌐 Downloading from official sources...');
    log(`🚀 Installing ${name} compiler...`);
    setStatus({ stage: 'initializing', message: 'Starting download...', progress: 5 });
    show('installing');
    try {
      await invoke('install_compiler', { language: key });
    } catch (e) {
      const message = errorMessage(e);
      log(`❌ Installation error: ${message}`);
      fail(message || 'Installation failed');
    }
  };

  const retry = () => {
    setLogs([]);
    pendingLogs.current = [];
    setFailure('');
    setStatus({ stage: 'initializing', message: 'Initializing...', progress: 0 });
    log('🔄 Starting installation...');
    later(100, () => void install());
  };

  const [size, time] = sizes[key] ?? ['~100 MB', '2-5 min'];
  const corrupted = /416|corrupted|invalid/.test(failure);

  return (
    <div role="dialog" aria-modal="true" aria-label="Compiler setup" className="ide-modal" style={modalStyle}>
      <div style={boxStyle}>
        {panel !== 'installing' && (
          <button type="button" aria-label="Close" onClick={onClose} style={{ float: 'right' }}>
            ×
          </button>
        )}
        {panel === 'checking' && <p>{status.message}</p>}
        {panel === 'offer' && (
          <div data-testid="install-offer">
            <h2>Enable Duzivev Coding</h2>
            <p>Setup {name} compiler for offline development</p>
            <h3>One-Time Setup Required</h3>
            <p>
              Programs run on this computer. The {name} compiler is downloaded once and kept for every later run, also without
              an internet connection.
            </p>
            {language.compile === 'typescript' && (
              <p>TypeScript programs are checked in the app and run on Node.js, the same download JavaScript uses.</p>
            )}
            <p>
              Download size: {size} · Time: {time}
            </p>
            <button type="button" onClick={onClose}>
              Maybe Later
            </button>{' '}
            <button type="button" onClick={() => void install()}>
              Download &amp; Install <span className="badge">One-time</span>
            </button>
          </div>
        )}
        {panel === 'installing' && (
          <div data-testid="install-progress">
            <h3>{stageTitles[status.stage] ?? '⏳ Installing...'}</h3>
            <p>{status.message}</p>
            <p>{status.progress > 5 ? 'Receiving updates from installer...' : 'Starting installation...'}</p>
            <div role="progressbar" aria-valuenow={status.progress} aria-valuemin={0} aria-valuemax={100} style={{ background: '#e5e7eb', height: 8 }}>
              <div style={{ width: `${status.progress}%`, background: '#2563eb', height: 8 }} />
            </div>
            <p>{phaseText(status.progress)}</p>
            <p>{status.progress}% complete</p>
          </div>
        )}
        {panel === 'success' && (
          <div data-testid="install-success">
            <h2>🎉 Setup Complete!</h2>
            <p>{name} compiler is ready. You can now code offline!</p>
          </div>
        )}
        {panel === 'failed' && (
          <div data-testid="install-failed">
            <h2>Installation Failed</h2>
            <p>{failure || 'An error occurred during installation'}</p>
            <p>💡 Common fixes: Check your internet connection, free up disk space, or try again.</p>
            {corrupted && <p>Corrupted files detected and removed. Click &quot;Retry Installation&quot; to download fresh files.</p>}
            <button type="button" onClick={onClose}>
              Close
            </button>{' '}
            <button type="button" onClick={retry}>
              Retry Installation
            </button>
          </div>
        )}
        {logs.length > 0 && (
          <div>
            <h4>Installation Logs:</h4>
            <pre data-testid="install-logs" style={{ maxHeight: 160, overflow: 'auto', fontSize: 12 }}>
              {logs.join('\n')}
            </pre>
          </div>
        )}
      </div>
    </div>
  );
}

export const modalStyle = {
  position: 'fixed' as const,
  inset: 0,
  background: 'rgba(0,0,0,0.4)',
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  zIndex: 50,
};
export const boxStyle = { background: '#fff', borderRadius: 8, padding: 20, width: 'min(560px, 92vw)', maxHeight: '90vh', overflow: 'auto' };
