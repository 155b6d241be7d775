// A native event listener that lives as long as the component.
import { useEffect, useRef } from 'react';
import { hasBridge, listen, type EventTarget, type NativeEvent } from './bridge';

export function useNativeEvent<T>(event: string, handler: (e: NativeEvent<T>) => void, target?: EventTarget, enabled = true) {
  const handlerRef = useRef(handler);
  handlerRef.current = handler;
  const targetKey = JSON.stringify(target ?? null);
  useEffect(() => {
    if (!enabled || !hasBridge()) return;
    let stopped = false;
    let stop: (() => void) | undefined;
    listen<T>(event, (e) => handlerRef.current(e), { target: target }).then(
      (unlisten) => {
        // unmounted while the registration was pending: remove it now
        if (stopped) unlisten();
        else stop = unlisten;
      },
      (e) => console.warn(`listen ${event} failed:`, e),
    );
    return () => {
      stopped = true;
      stop?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [event, targetKey, enabled]);
}
