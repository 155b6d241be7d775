import { useCallback, useEffect, useRef, useState } from 'react';
import { siteOrigin } from '@/lib/config';
import { getAuthToken } from '@/lib/auth/token';
import { fetchTests, type ListAnswer } from '@/features/online-tests';

/** The test list from the native side, asked on opening and again whenever the window gets the focus. */
export function useTestList(userId: number, enabled: boolean): { answer: ListAnswer | null; loading: boolean; reload: () => void } {
  const [answer, setAnswer] = useState<ListAnswer | null>(null);
  const [loading, setLoading] = useState(false);
  const seq = useRef(0);

  const reload = useCallback(() => {
    const token = getAuthToken();
    if (!enabled || !token || !userId) return;
    const mine = ++seq.current;
    setLoading(true);
    void fetchTests({ token, userId: String(userId), site: siteOrigin }).then((a) => {
      if (mine !== seq.current) return;
      setAnswer(a);
      setLoading(false);
    });
  }, [enabled, userId]);

  useEffect(() => {
    reload();
    window.addEventListener('focus', reload);
    return () => window.removeEventListener('focus', reload);
  }, [reload]);

  return { answer, loading, reload };
}
