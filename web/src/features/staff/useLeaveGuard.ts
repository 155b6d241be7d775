// Asks before leaving a page that holds unsaved work: another page of the app waits for the
// user's answer, and a reload or closing the window gets the browser's own question.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useRouter } from 'next/router';

const pathOf = (url: string) => url.split(/[?#]/)[0].replace(/\/$/, '');

export interface LeaveGuard {
  /** The address the user tried to go to, while the question is open. */
  pending: string | null;
  ask: (url: string) => void;
  cancel: () => void;
  /** Goes to `url` without asking (after the user agreed, or once the work is saved). */
  leave: (url: string) => void;
}

export function useLeaveGuard(dirty: boolean): LeaveGuard {
  const router = useRouter();
  const [pending, setPending] = useState<string | null>(null);
  const allowed = useRef(false);
  // read when the event comes, so a save that empties the work just before leaving counts
  const dirtyNow = useRef(dirty);
  dirtyNow.current = dirty;
  useEffect(() => {
    const onRoute = (url: string) => {
      if (!dirtyNow.current || allowed.current) return;
      // the page's own address changes (its query) keep the work
      if (pathOf(url) === pathOf(router.asPath)) return;
      setPending(url);
      router.events.emit('routeChangeError');
      // Next stops a route change only when the handler throws.
      throw 'Route change kept: unsaved changes';
    };
    const onUnload = (e: BeforeUnloadEvent) => {
      if (!dirtyNow.current || allowed.current) return;
      e.preventDefault();
      // the older form, which web views still read to show their question
      e.returnValue = '';
    };
    router.events.on('routeChangeStart', onRoute);
    window.addEventListener('beforeunload', onUnload);
    return () => {
      router.events.off('routeChangeStart', onRoute);
      window.removeEventListener('beforeunload', onUnload);
    };
  }, [router]);
  const leave = useCallback(
    (url: string) => {
      allowed.current = true;
      setPending(null);
      void router.push(url);
    },
    [router],
  );
  const cancel = useCallback(() => setPending(null), []);
  return { pending, ask: setPending, cancel, leave };
}
