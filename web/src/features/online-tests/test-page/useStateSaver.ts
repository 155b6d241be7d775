import { useCallback, useEffect, useMemo, useRef } from 'react';
import { writeTestState, type SavedTestState } from '@/features/online-tests';

const saveGapMs = 500;

/**
 * Saves the running test's state at most once per 500 ms; a request inside that gap is written
 * when it ends, so the last change is never dropped. `flush` writes at once (before the page
 * unloads, before a submission). Nothing is written once `stopped` says so.
 */
export function useStateSaver(snapshot: () => SavedTestState, stopped: () => boolean) {
  const latest = useRef({ snapshot, stopped });
  latest.current = { snapshot, stopped };
  const gate = useRef<{ timer: ReturnType<typeof setTimeout> | null; pending: boolean }>({ timer: null, pending: false });

  const flush = useCallback(() => {
    if (latest.current.stopped()) return;
    writeTestState(latest.current.snapshot());
  }, []);

  const request = useCallback(() => {
    const g = gate.current;
    if (g.timer) {
      g.pending = true;
      return;
    }
    flush();
    const release = () => {
      g.timer = null;
      if (!g.pending) return;
      g.pending = false;
      flush();
      g.timer = setTimeout(release, saveGapMs);
    };
    g.timer = setTimeout(release, saveGapMs);
  }, [flush]);

  useEffect(() => {
    const g = gate.current;
    return () => {
      if (g.timer) clearTimeout(g.timer);
      g.timer = null;
      if (g.pending) flush();
    };
  }, [flush]);

  return useMemo(() => ({ request, flush }), [request, flush]);
}
