// An image address for pages: the remote one online (stored in the background), the stored
// copy offline, and the stored copy when the remote one fails to load.
import { useCallback, useEffect, useState } from 'react';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { cachedImageSource, imageCache as defaultImages, type ImageCache } from './imageCache';

export function useCachedImage(url: string | null | undefined, cache: ImageCache = defaultImages, monitor: ConnectivityMonitor = connectivity) {
  const [src, setSrc] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    if (!url) {
      setSrc(null);
      return;
    }
    void cachedImageSource(url, monitor.isOnline(), cache).then((s) => live && setSrc(s));
    return () => {
      live = false;
    };
  }, [url, cache, monitor]);

  const onError = useCallback(() => {
    if (!url) return;
    void cache.get(url).then((stored) => {
      if (stored && stored !== src) setSrc(stored);
    });
  }, [url, cache, src]);

  return { src, onError };
}
