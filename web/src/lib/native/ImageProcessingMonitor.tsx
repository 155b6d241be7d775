// Logs the shell's image-processing events. They come only with the shell's optional global API
// object; without it nothing is registered.
import { useEffect } from 'react';
import { hasGlobalApi, listen, type UnlistenFn } from './bridge';

export const imageProcessingEvents = [
  'image-processing-started',
  'image-processing-path',
  'image-processing-test',
  'image-processing-completed',
  'image-processing-summary',
  'image-processing-failed',
] as const;

export default function ImageProcessingMonitor() {
  useEffect(() => {
    if (!hasGlobalApi()) return;
    let stopped = false;
    const stops: UnlistenFn[] = [];
    for (const name of imageProcessingEvents) {
      listen(name, (e) => console.log(`[Image Processing] ${name}`, e.payload)).then(
        (unlisten) => {
          // unmounted while the registration was pending
          if (stopped) unlisten();
          else stops.push(unlisten);
        },
        (err) => console.warn(`[Image Processing] could not listen to ${name}:`, err),
      );
    }
    return () => {
      stopped = true;
      for (const stop of stops.splice(0)) stop();
    };
  }, []);
  return null;
}
