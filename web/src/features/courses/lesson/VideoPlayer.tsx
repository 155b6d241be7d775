// A lesson video, streamed through the site's player page; offline it says videos need a connection.
import { useRef } from 'react';
import { ActionIcon, Tooltip } from '@mantine/core';
import { siteOrigin } from '@/lib/config';
import { useOnline } from '@/lib/cache/useOnline';
import { IconMaximize, IconMinimize, iconSize } from '@/ui/icons';
import { OfflineNotice } from './OfflineNotice';
import { usePlayerFullScreen } from './playerFullScreen';

/** The player page's address for an http(s) video, or null for anything else. */
export function playerAddress(videoUrl: string, params?: string, site: string = siteOrigin): string | null {
  let parsed: URL;
  try {
    parsed = new URL(videoUrl.trim());
  } catch {
    return null;
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return null;
  return `${site}/proxxy/?${params ? `${params}&` : ''}tube=${encodeURIComponent(videoUrl.trim())}`;
}

export function VideoPlayer({ url, title, params }: { url: string; title?: string; params?: string }) {
  const online = useOnline();
  const box = useRef<HTMLDivElement>(null);
  const { fullScreen, toggleFullScreen } = usePlayerFullScreen(box);
  if (!online) return <OfflineNotice subject="video" online={false} hint="Videos stream online and aren't available for offline playback." />;
  const src = playerAddress(url, params);
  if (!src) return <OfflineNotice subject="video" online error="This video address is not supported." />;
  const label = fullScreen ? 'Exit Fullscreen' : 'Enter Fullscreen';
  return (
    <div ref={box} className="video-player">
      <Tooltip label={label}>
        <ActionIcon className="video-fullscreen" variant="filled" color="dark" aria-label={label} onClick={() => void toggleFullScreen()}>
          {fullScreen ? <IconMinimize size={iconSize.inline} /> : <IconMaximize size={iconSize.inline} />}
        </ActionIcon>
      </Tooltip>
      <iframe src={src} title={title || 'Video'} allow="autoplay; encrypted-media; fullscreen; picture-in-picture" allowFullScreen referrerPolicy="strict-origin-when-cross-origin" />
    </div>
  );
}
