import { useEffect, useState } from 'react';
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { errorText } from '@/lib/api/errorText';
import {
  analyticsOf, attemptResultOf, awaitsEvaluation, resultPollLimit, resultPollMs, type AttemptResult, type ResultAnalytics,
} from '@/features/online-tests';

// Results change on the server while an attempt is graded: never answered from the response cache.
const fresh = { headers: { 'X-No-Cache': '1' } };

export async function fetchAttemptResult(attemptId: string, client: AxiosInstance = authorisedHttpClient): Promise<AttemptResult | null> {
  const res = await client.get(apiUrl('GET /test/v2/attempt/details/'), { ...fresh, params: { attempt_id: attemptId } });
  return attemptResultOf(res.data);
}

export async function fetchResultAnalytics(
  a: { testId: string; userId: number; attemptNumber: number },
  client: AxiosInstance = authorisedHttpClient,
): Promise<ResultAnalytics | null> {
  const res = await client.get(apiUrl('GET /test/v2/analytics/cards/details'), {
    ...fresh,
    params: { test_id: a.testId, user_id: a.userId, attempt_number: a.attemptNumber },
  });
  return analyticsOf(res.data);
}

export type Loaded<T> =
  | { state: 'offline' }
  | { state: 'loading' }
  | { state: 'failed'; message: string }
  | { state: 'ok'; value: T };

/**
 * The attempt's details, asked for again every 10 s (at most 30 times) while the attempt is
 * completed but not graded. Offline nothing is asked; going offline, closing the view or
 * choosing another attempt ends the polling of the one before.
 */
export function useAttemptResult(attemptId: string | null, online: boolean): { loaded: Loaded<AttemptResult | null>; reload: () => void } {
  const [loaded, setLoaded] = useState<Loaded<AttemptResult | null>>({ state: 'loading' });
  const [round, setRound] = useState(0);

  useEffect(() => {
    if (!attemptId) {
      setLoaded({ state: 'ok', value: null });
      return;
    }
    if (!online) {
      setLoaded({ state: 'offline' });
      return;
    }
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let polls = 0;
    const again = () => {
      if (polls >= resultPollLimit) return;
      timer = setTimeout(() => {
        polls++;
        void load(false);
      }, resultPollMs);
    };
    const load = async (first: boolean) => {
      try {
        const result = await fetchAttemptResult(attemptId);
        if (!live) return;
        setLoaded({ state: 'ok', value: result });
        if (awaitsEvaluation(result)) again();
      } catch (e) {
        if (!live) return;
        // a failed poll keeps what is shown and tries again; a failed first load is reported
        if (first) setLoaded({ state: 'failed', message: errorText(e) });
        else again();
      }
    };
    setLoaded({ state: 'loading' });
    void load(true);
    return () => {
      live = false;
      if (timer) clearTimeout(timer);
    };
  }, [attemptId, online, round]);

  return { loaded, reload: () => setRound((r) => r + 1) };
}

/** The comparison cards of a graded attempt; nothing is asked until `enabled`. */
export function useResultAnalytics(
  a: { testId: string; userId: number; attemptNumber: number },
  enabled: boolean,
): Loaded<ResultAnalytics | null> | null {
  const [loaded, setLoaded] = useState<Loaded<ResultAnalytics | null> | null>(null);
  const { testId, userId, attemptNumber } = a;
  useEffect(() => {
    if (!enabled || !testId) {
      setLoaded(null);
      return;
    }
    let live = true;
    setLoaded({ state: 'loading' });
    fetchResultAnalytics({ testId, userId, attemptNumber }).then(
      (value) => live && setLoaded({ state: 'ok', value }),
      (e) => live && setLoaded({ state: 'failed', message: errorText(e) }),
    );
    return () => {
      live = false;
    };
  }, [enabled, testId, userId, attemptNumber]);
  return loaded;
}
