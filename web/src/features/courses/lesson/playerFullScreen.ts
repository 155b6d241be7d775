// Window full screen for a player: the container takes the "fullscreen-iframe" class while on.
import { useCallback, useRef, useState, type RefObject } from 'react';
import { useFullScreen } from '@/hooks/useFullScreen';

export const fullScreenClass = 'fullscreen-iframe';

export function usePlayerFullScreen(container: RefObject<HTMLElement>) {
  const [on, setOn] = useState(false);
  const onRef = useRef(false);
  const leave = useCallback(() => {
    onRef.current = false;
    setOn(false);
    container.current?.classList.remove(fullScreenClass);
  }, [container]);
  const { tryEnterFullScreen, exitFullScreen } = useFullScreen(leave);

  const toggle = useCallback(async () => {
    if (onRef.current) {
      leave();
      try {
        await exitFullScreen();
      } catch {
        // the window stays as it is
      }
      return;
    }
    onRef.current = true;
    setOn(true);
    container.current?.classList.add(fullScreenClass);
    await tryEnterFullScreen();
  }, [container, exitFullScreen, leave, tryEnterFullScreen]);

  return { fullScreen: on, toggleFullScreen: toggle };
}
