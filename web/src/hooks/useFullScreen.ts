import { useCallback, useEffect, useRef, useState } from 'react';
import { currentWindowLabel, invoke, isNativeShell } from '@/lib/native/bridge';

/**
 * Full screen of the window inside the native shell (window plug-in), of the document outside.
 * `onExit` runs when the window leaves full screen after this control had entered it.
 */
export function useFullScreen(onExit?: () => void) {
  const [isFullScreen, setIsFullScreen] = useState(false);
  const entered = useRef(false);
  const exitRef = useRef(onExit);
  exitRef.current = onExit;

  useEffect(() => {
    if (isNativeShell()) {
      let live = true;
      const read = async () => {
        try {
          const now = Boolean(await invoke<boolean>('plugin:window|is_fullscreen', { label: currentWindowLabel() }));
          if (!live) return;
          setIsFullScreen(now);
          if (entered.current && !now) {
            entered.current = false;
            exitRef.current?.();
          }
        } catch {
          // The state stays as last read.
        }
      };
      void read();
      window.addEventListener('resize', read);
      return () => {
        live = false;
        window.removeEventListener('resize', read);
      };
    }
    const onChange = () => {
      const now = Boolean(document.fullscreenElement);
      setIsFullScreen(now);
      if (!now) exitRef.current?.();
    };
    document.addEventListener('fullscreenchange', onChange);
    return () => document.removeEventListener('fullscreenchange', onChange);
  }, []);

  const setNative = useCallback(async (value: boolean) => {
    await invoke('plugin:window|set_fullscreen', { label: currentWindowLabel(), value });
    entered.current = value;
    setIsFullScreen(value);
  }, []);

  const enterFullScreen = useCallback(async () => {
    if (isNativeShell()) return setNative(true);
    await document.documentElement.requestFullscreen?.();
  }, [setNative]);

  const tryEnterFullScreen = useCallback(async (): Promise<boolean> => {
    if (isNativeShell()) {
      try {
        await setNative(true);
      } catch {
        // Errors are ignored inside the shell.
      }
      return true;
    }
    const el = document.documentElement;
    if (typeof el.requestFullscreen !== 'function') return false;
    try {
      await el.requestFullscreen();
      return true;
    } catch {
      return false;
    }
  }, [setNative]);

  const exitFullScreen = useCallback(async () => {
    if (isNativeShell()) return setNative(false);
    if (document.fullscreenElement) await document.exitFullscreen();
  }, [setNative]);

  return { enterFullScreen, tryEnterFullScreen, exitFullScreen, isFullScreen };
}
