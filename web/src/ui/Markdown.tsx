// Server Markdown shown as content: raw HTML stays text, addresses pass react-markdown's default
// filter, and links open outside the app (http and https only).
import type { MouseEvent } from 'react';
import ReactMarkdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { Typography } from '@mantine/core';
import { hasBridge } from '@/lib/native/bridge';
import { openExternal } from '@/lib/native/commands';

/** An http(s) address, or null. */
function webHref(href: string | undefined): string | null {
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

const components: Components = {
  a({ href, children }) {
    const url = webHref(href);
    const open = (e: MouseEvent) => {
      e.preventDefault();
      if (url) openWebAddress(url);
    };
    return url ? (
      <a href={url} onClick={open} rel="noopener noreferrer">
        {children}
      </a>
    ) : (
      <span>{children}</span>
    );
  },
};

export function Markdown({ children }: { children: string }) {
  return (
    <Typography className="kit-markdown" p={0}>
      <ReactMarkdown remarkPlugins={[remarkGfm]} components={components}>
        {children}
      </ReactMarkdown>
    </Typography>
  );
}
