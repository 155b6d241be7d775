import { useEffect, useState, type ImgHTMLAttributes } from 'react';
import { Text } from '@mantine/core';
import { findCachedImage } from '@/lib/native/commands';
import { toAssetUrl } from '@/lib/native/bridge';

export interface CachedImageProps extends Omit<ImgHTMLAttributes<HTMLImageElement>, 'src'> {
  /** The picture's remote address. */
  src: string;
  /** With both ids the copy the native side stored for that user and test is looked up first. */
  userId?: string | number;
  testId?: string | number;
}

type Shown = { url: string | null; local: boolean; state: 'loading' | 'shown' | 'failed' };

/**
 * A picture of an online test, offline when it can be: the stored copy through the asset
 * protocol, else the remote address; a stored copy that fails to load falls back to the remote
 * address. "Loading..." while it loads, "Image unavailable" when nothing could be shown.
 */
export function CachedImage({ src, userId, testId, alt = '', ...img }: CachedImageProps) {
  const [shown, setShown] = useState<Shown>({ url: null, local: false, state: 'loading' });

  useEffect(() => {
    let live = true;
    const show = (url: string | null, local: boolean) => {
      if (live) setShown({ url, local, state: url ? 'loading' : 'failed' });
    };
    setShown({ url: null, local: false, state: 'loading' });
    if (!src) show(null, false);
    else if (userId === undefined || userId === '' || testId === undefined || testId === '') show(src, false);
    else {
      findCachedImage(src, userId, testId).then(
        (path) => (path ? show(toAssetUrl(path), true) : show(src, false)),
        () => show(src, false),
      );
    }
    return () => {
      live = false;
    };
  }, [src, userId, testId]);

  const failed = () =>
    setShown((s) => (s.local ? { url: src, local: false, state: 'loading' } : { ...s, state: 'failed' }));

  if (shown.state === 'failed') {
    return (
      <Text size="sm" c="dimmed" className="cached-image-unavailable">
        Image unavailable
      </Text>
    );
  }
  return (
    <>
      {shown.state === 'loading' ? (
        <Text size="sm" c="dimmed" role="status">
          Loading...
        </Text>
      ) : null}
      {shown.url ? (
        <img
          {...img}
          key={shown.url}
          src={shown.url}
          alt={alt}
          hidden={shown.state !== 'shown'}
          onLoad={() => setShown((s) => ({ ...s, state: 'shown' }))}
          onError={failed}
        />
      ) : null}
    </>
  );
}
