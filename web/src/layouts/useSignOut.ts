import { useRouter } from 'next/router';
import { useCallback } from 'react';
import { useAppDispatch } from '@/store/hooks';
import { clearUserData } from '@/store/userDataSlice';
import { useToast } from '@/components/Toast';
import { confirmingSignOut, directSignOut } from '@/lib/auth/signOut';

export function useSignOut(kind: 'direct' | 'confirming') {
  const router = useRouter();
  const dispatch = useAppDispatch();
  const { showToast } = useToast();
  return useCallback(() => {
    const deps = {
      clearUser: () => dispatch(clearUserData()),
      goToSignIn: () => void router.replace('/sign_in'),
      toastError: (m: string) => showToast('error', m),
    };
    return kind === 'direct' ? directSignOut(deps) : confirmingSignOut(deps);
  }, [dispatch, router, showToast, kind]);
}
