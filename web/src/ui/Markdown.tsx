// Server Markdown shown as content: raw HTML stays text, addresses pass react-markdown's default
// filter, and links open outside the app (http and https only).
import dynamic from 'next/dynamic';
import { hasBridge } from '@/lib/native/bridge';
import { openExternal } from '@/lib/native/commands';
import { SkeletonLines } from './states';

/** An http(s) address, or null. */
export function webHref(href: string | undefined): string | null {
  if (!href) return null;
  try {
    const u = new URL(href, 'http://invalid.invalid/');
    return (u.protocol === 'http:' || u.protocol === 'https:') && u.host !== 'invalid.invalid' ? u.href : null;
  } catch {
    return null;
  }
}

/** Opens a web address in the desktop's browser inside the shell, in a new browsing context elsewhere. */
export function openWebAddress(href: string): void {
  const url = webHref(href);
  if (!url) return;
  if (hasBridge()) void openExternal(url).catch((e) => console.warn('[Markdown] link not opened:', e));
  else window.open(url, '_blank', 'noopener,noreferrer');
}

// The parser and its table extension load with the first text shown, not with the page.
export const Markdown = dynamic<{ children: string }>(() => import('./MarkdownView'), { ssr: false, loading: () => <SkeletonLines /> });
