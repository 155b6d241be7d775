// A lesson video, streamed through the site's player page; offline it says videos need a connection,
// and a player page out of reach while the computer has a network says that.
import { useEffect, useRef, useState } from 'react';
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

export const unreachableVideoText = "The video service can't be reached. Check your connection, then retry.";

/**
 * Whether the player page answers at all: a frame whose page never comes shows nothing, so the
 * player asks once (an opaque answer of any status counts) and again on each retry.
 */
function usePlayerReach(src: string | null, online: boolean) {
  const [reach, setReach] = useState<'checking' | 'ok' | 'failed'>('checking');
  const [round, setRound] = useState(0);
  useEffect(() => {
    if (!src || !online) return;
    let live = true;
    setReach('checking');
    fetch(src, { method: 'HEAD', mode: 'no-cors', cache: 'no-store', credentials: 'omit' }).then(
      () => live && setReach('ok'),
      () => live && setReach('failed'),
    );
    return () => {
      live = false;
    };
  }, [src, online, round]);
  return { failed: reach === 'failed', round, retry: () => setRound((n) => n + 1) };
}

/**
 * Whether the player's frame holds the keyboard. The frame's page is another document: the
 * frame element matches no :focus of its own, but this window loses the focus to it.
 */
function useFrameFocus(frame: React.RefObject<HTMLIFrameElement>): boolean {
  const [holds, setHolds] = useState(false);
  useEffect(() => {
    const left = () => setHolds(frame.current !== null && document.activeElement === frame.current);
    const back = () => setHolds(false);
    window.addEventListener('blur', left);
    window.addEventListener('focus', back);
    document.addEventListener('focusin', back);
    return () => {
      window.removeEventListener('blur', left);
      window.removeEventListener('focus', back);
      document.removeEventListener('focusin', back);
    };
  }, [frame]);
  return holds;
}

export function VideoPlayer({ url, title, params }: { url: string; title?: string; params?: string }) {
  const online = useOnline();
  const box = useRef<HTMLDivElement>(null);
  const frame = useRef<HTMLIFrameElement>(null);
  const framed = useFrameFocus(frame);
  const { fullScreen, toggleFullScreen } = usePlayerFullScreen(box);
  const src = playerAddress(url, params);
  const reach = usePlayerReach(src, online);
  if (!online) return <OfflineNotice subject="video" online={false} hint="Videos stream online and aren't available for offline playback." />;
  if (!src) return <OfflineNotice subject="video" online error="This video address is not supported." />;
  if (reach.failed) return <OfflineNotice subject="video" online error={unreachableVideoText} onRetry={reach.retry} />;
  const label = fullScreen ? 'Exit Fullscreen' : 'Enter Fullscreen';
  return (
    <div ref={box} className="video-player" data-frame-focused={framed || undefined}>
      <Tooltip label={label}>
        <ActionIcon className="video-fullscreen" variant="filled" color="dark" aria-label={label} onClick={() => void toggleFullScreen()}>
          {fullScreen ? <IconMinimize size={iconSize.inline} /> : <IconMaximize size={iconSize.inline} />}
        </ActionIcon>
      </Tooltip>
      <iframe ref={frame} key={reach.round} src={src} title={title || 'Video'} allow="autoplay; encrypted-media; fullscreen; picture-in-picture" allowFullScreen referrerPolicy="strict-origin-when-cross-origin" />
    </div>
  );
}
