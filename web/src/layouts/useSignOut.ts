import { useRouter } from 'next/router';
import { useCallback } from 'react';
import { useAppDispatch } from '@/store/hooks';
import { clearUserData } from '@/store/userDataSlice';
import { useToast } from '@/components/Toast';

export function useSignOut(kind: 'direct' | 'confirming') {
  const router = useRouter();
  const dispatch = useAppDispatch();
  const { showToast } = useToast();
  return useCallback(async () => {
    const deps = {
      clearUser: () => dispatch(clearUserData()),
      goToSignIn: () => void router.replace('/sign_in'),
      toastError: (m: string) => showToast('error', m),
    };
    // what a sign-out clears (the stores of the labs, the interview, the cache) loads when it is chosen
    const { confirmingSignOut, directSignOut } = await import('@/lib/auth/signOut');
    return kind === 'direct' ? directSignOut(deps) : confirmingSignOut(deps);
  }, [dispatch, router, showToast, kind]);
}
