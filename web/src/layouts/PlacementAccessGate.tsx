import Link from 'next/link';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { getAuthToken, hasAuthToken } from '@/lib/auth/token';
import { httpClient } from '@/lib/api/clients';
import { useAppSelector } from '@/store/hooks';
import { useMounted } from './frame';
import { apiUrl } from '@/lib/api/inventory';

export type Enrolment = 'yes' | 'no' | 'login';

/** GET /checkIfEnrolled: data true is "yes", false "no"; 401 or 403 asks for a sign-in. */
export async function checkEnrolment(): Promise<Enrolment> {
  const token = getAuthToken();
  if (!token) return 'login';
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), 15_000);
  try {
    const res = await httpClient
      .get(apiUrl('GET /checkIfEnrolled'), { headers: { Authorization: `Bearer ${token}` }, signal: controller.signal })
      .catch((e: { response?: { status?: number } }) => {
        const status = e?.response?.status;
        if (status === 401 || status === 403) return null;
        throw e;
      });
    if (!res) return 'login';
    return (res.data as { data?: unknown } | null)?.data === true ? 'yes' : 'no';
  } finally {
    clearTimeout(timer);
  }
}

function Loading() {
  return (
    <div className="gate-loading" role="status">
      <span className="spinner" aria-hidden="true" />
      Loading
    </div>
  );
}

export default function PlacementAccessGate({ children }: { children: ReactNode }) {
  const mounted = useMounted();
  const router = useRouter();
  const userId = useAppSelector((s) => s.userData.user_id ?? s.userData.id);
  const signedIn = mounted && hasAuthToken();
  const query = useQuery(['enrolment', userId], checkEnrolment, {
    enabled: signedIn,
    retry: 1,
    staleTime: 600_000,
    cacheTime: 1_800_000,
  });

  if (!mounted || (signedIn && query.isLoading)) return <Loading />;
  if (signedIn && query.data === 'yes') return <>{children}</>;

  if (!signedIn || query.data === 'login') {
    return (
      <section className="gate-panel">
        <h1>Sign in to open preparation tests</h1>
        <p>Sign in and we&apos;ll bring you straight back here.</p>
        <Link href={`/sign_in?redirect=${encodeURIComponent(router.asPath)}`}>Sign in</Link>
      </section>
    );
  }
  if (query.data === 'no') {
    return (
      <section className="gate-panel">
        <h1>Preparation tests are for enrolled students</h1>
        <p>Enroll in a course to unlock company, role and exam tests, and your results.</p>
        <Link href="/app/my_courses">Browse courses</Link>
        <Link href="/app">Return to dashboard</Link>
      </section>
    );
  }
  return (
    <section className="gate-panel">
      <h1>Couldn&apos;t check your enrollment</h1>
      <p>Check your connection and try again.</p>
      <button type="button" disabled={query.isFetching} onClick={() => void query.refetch()}>
        {query.isFetching ? 'Checking…' : 'Try again'}
      </button>
    </section>
  );
}
