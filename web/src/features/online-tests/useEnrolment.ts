import { useCallback, useEffect, useRef, useState } from 'react';
import { useRouter } from 'next/router';
import { checkEnrolment, type EnrolmentOutcome } from '@/lib/enrolment';
import { clearAuthToken } from '@/lib/auth/token';
import { useToast } from '@/components/Toast';

export const signInDelayMs = 2_500;

/**
 * The enrolment of the user, checked when the page opens and on `retry`. A sign-in that is no
 * longer good is told, then the token is dropped and the sign-in page opened for this page.
 */
export function useEnrolment(userId: number): { outcome: EnrolmentOutcome | null; checking: boolean; retry: () => void } {
  const router = useRouter();
  const { showToast } = useToast();
  const [outcome, setOutcome] = useState<EnrolmentOutcome | null>(null);
  const [checking, setChecking] = useState(false);
  const seq = useRef(0);

  const run = useCallback(() => {
    const mine = ++seq.current;
    setChecking(true);
    void checkEnrolment(userId).then((o) => {
      if (mine !== seq.current) return;
      setOutcome(o);
      setChecking(false);
    });
  }, [userId]);

  useEffect(() => {
    run();
    return () => {
      seq.current++;
    };
  }, [run]);

  const path = router.asPath;
  useEffect(() => {
    if (outcome !== 'sign-in') return;
    showToast('error', 'Your login has expired. Please sign in again.');
    const later = setTimeout(() => {
      clearAuthToken();
      void router.replace(`/sign_in?redirect=${encodeURIComponent(path)}`);
    }, signInDelayMs);
    return () => clearTimeout(later);
    // the router object changes on every navigation; the path is what matters
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [outcome, path, showToast]);

  return { outcome, checking, retry: run };
}
