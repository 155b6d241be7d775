// "Back" that stays in the app. A page opened first in its window (from a link, in a new window, or
// as the tab's first address) has no page of ours behind it: history back would leave the app for
// a blank page, or do nothing at all in the desktop window.
import Router, { type NextRouter } from 'next/router';

/** History keys of the entries this document added by moving inside the app. */
const pushed = new Set<string>();
let keyBefore: string | undefined;
const currentKey = (): string | undefined => (window.history.state as { key?: string } | null)?.key;

if (typeof window !== 'undefined') {
  // A replace and a move through the history keep the entry's key; only a push brings a new one.
  Router.events.on('beforeHistoryChange', () => {
    keyBefore = currentKey();
  });
  Router.events.on('routeChangeComplete', () => {
    const key = currentKey();
    if (key && key !== keyBefore) pushed.add(key);
  });
}

/** True when the page before this one in the history is a page of the app. */
export function canGoBackInApp(): boolean {
  const key = typeof window === 'undefined' ? undefined : currentKey();
  return Boolean(key && pushed.has(key));
}

/** History back when that stays in the app, else `fallback` in place of this page. */
export function backInApp(router: NextRouter, fallback: string): void {
  if (canGoBackInApp()) router.back();
  else void router.replace(fallback);
}
