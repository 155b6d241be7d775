import { useEffect } from 'react';
import { useRouter } from 'next/router';
import { useMounted } from '@/layouts/frame';
import { hasAuthToken } from '@/lib/auth/token';

/** True once mounted with a token; without one the page goes to sign-in. */
export function useSignInRequired(): boolean {
  const mounted = useMounted();
  const router = useRouter();
  useEffect(() => {
    if (mounted && !hasAuthToken()) void router.replace('/sign_in');
    // the router object changes on every navigation; the decision does not
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [mounted]);
  return mounted && hasAuthToken();
}
