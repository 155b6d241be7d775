// A 401 on a course or dashboard query sends the user to sign in after a moment, once.
import { useRouter } from 'next/router';
import { useEffect } from 'react';

export const signInDelayMs = 2_500;

export function isUnauthorised(error: unknown): boolean {
  return (error as { response?: { status?: number } } | null)?.response?.status === 401;
}

let pending: ReturnType<typeof setTimeout> | null = null;

/** Schedules the move to "/sign_in"; further 401s while one is pending join it. */
export function scheduleSignIn(go: () => void, delayMs: number = signInDelayMs): void {
  if (pending) return;
  pending = setTimeout(() => {
    pending = null;
    go();
  }, delayMs);
}

export function useSignInAfter401(error: unknown): void {
  const router = useRouter();
  const unauthorised = isUnauthorised(error);
  useEffect(() => {
    if (unauthorised) scheduleSignIn(() => void router.replace('/sign_in'));
    // the router object changes on every navigation; the decision does not
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [unauthorised]);
}
