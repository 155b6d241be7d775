import { useRouter } from 'next/router';
import { useEffect } from 'react';
import { clearAuthToken, decodeTokenPayload, getAuthToken, hasAuthToken } from '@/lib/auth/token';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { setUserData } from '@/store/userDataSlice';
import { atErrorRoute, guardDecision } from './guard';

/** Keeps the user inside the area of their role, now and after every route change. */
export function useRouteGuard() {
  const router = useRouter();
  const dispatch = useAppDispatch();
  const userData = useAppSelector((s) => s.userData);
  const empty = Object.keys(userData).length === 0;
  const errorRoute = atErrorRoute(router.asPath);

  useEffect(() => {
    if (!router.isReady) return;
    const path = errorRoute ? '/_error' : router.pathname;
    const hasToken = hasAuthToken();
    const payload = hasToken ? decodeTokenPayload(getAuthToken()) : null;
    const step = guardDecision({ path, hasToken, payload });
    if (payload && empty && step.kind !== 'replace') dispatch(setUserData(payload));
    if (step.kind === 'stop') return;
    if (step.kind === 'replace') {
      if (step.clearToken) clearAuthToken();
      void router.replace(step.to);
    } else {
      void router.push(step.to);
    }
    // Re-run on route changes only; userData is read for its emptiness.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [router.isReady, router.pathname, errorRoute]);
}
