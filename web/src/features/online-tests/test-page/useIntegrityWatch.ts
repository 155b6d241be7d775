import { useEffect, useRef } from 'react';
import { isBlockedKey, ViolationFilter } from '@/features/online-tests';

const resizeQuietMs = 2000;

/**
 * Calls `onViolation` while `active` whenever the learner seems to leave the test: the page
 * hidden without focus, a blocked key, the context menu, leaving the document's full screen, a
 * late resize away from the screen's size. Violations closer than 1 s count once.
 */
export function useIntegrityWatch(active: boolean, onViolation: () => void) {
  const report = useRef(onViolation);
  report.current = onViolation;

  useEffect(() => {
    if (!active) return;
    const filter = new ViolationFilter();
    const violation = () => {
      if (filter.accept(Date.now())) report.current();
    };
    const hiddenWithoutFocus = () => {
      if (document.hidden && !document.hasFocus()) violation();
    };
    const onKey = (e: KeyboardEvent) => {
      if (!isBlockedKey(e)) return;
      e.preventDefault();
      e.stopPropagation();
      violation();
    };
    const onMenu = (e: MouseEvent) => {
      e.preventDefault();
      violation();
    };
    let wasFull = Boolean(document.fullscreenElement);
    const onFullScreen = () => {
      const now = Boolean(document.fullscreenElement);
      if (wasFull && !now) violation();
      wasFull = wasFull || now;
    };
    let lastResize: number | null = null;
    const onResize = () => {
      const now = Date.now();
      const late = lastResize !== null && now - lastResize > resizeQuietMs;
      lastResize = now;
      if (late && (window.outerWidth !== window.screen.width || window.outerHeight !== window.screen.height)) violation();
    };
    const listeners: [Window | Document, string, (e: any) => void, boolean][] = [
      [document, 'visibilitychange', hiddenWithoutFocus, false],
      [window, 'blur', hiddenWithoutFocus, false],
      [window, 'keydown', onKey, true],
      [document, 'contextmenu', onMenu, false],
      [document, 'fullscreenchange', onFullScreen, false],
      [window, 'resize', onResize, false],
    ];
    for (const [target, name, fn, capture] of listeners) target.addEventListener(name, fn, capture);
    return () => {
      for (const [target, name, fn, capture] of listeners) target.removeEventListener(name, fn, capture);
    };
  }, [active]);
}
