import Link from '@/components/AppLink';
import { useQuery } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { Button } from '@mantine/core';
import { hasAuthToken } from '@/lib/auth/token';
import { checkEnrolment } from '@/lib/enrolment';
import { useAppSelector } from '@/store/hooks';
import { EnrolmentCheckFailed, GateLoading, GatePanel, SignInPanel } from '@/components/enrolment/EnrolmentGate';
import { useMounted } from './frame';

export type Enrolment = 'yes' | 'no' | 'login';

/** The shared enrolment check as the gate's answer; a check that could not decide fails the query. */
export async function gateEnrolment(userId: unknown): Promise<Enrolment> {
  const outcome = await checkEnrolment(userId);
  if (outcome === 'enrolled') return 'yes';
  if (outcome === 'not-enrolled') return 'no';
  if (outcome === 'sign-in') return 'login';
  throw new Error('The enrolment could not be checked');
}

export default function PlacementAccessGate({ children }: { children: ReactNode }) {
  const mounted = useMounted();
  const userId = useAppSelector((s) => s.userData.user_id ?? s.userData.id);
  const signedIn = mounted && hasAuthToken();
  const query = useQuery(['enrolment', userId], () => gateEnrolment(userId), {
    enabled: signedIn,
    retry: 1,
    staleTime: 600_000,
    cacheTime: 1_800_000,
  });

  if (!mounted || (signedIn && query.isLoading)) return <GateLoading />;
  if (signedIn && query.data === 'yes') return <>{children}</>;

  if (!signedIn || query.data === 'login') return <SignInPanel title="Sign in to open preparation tests" />;
  if (query.data === 'no') {
    return (
      <GatePanel title="Preparation tests are for enrolled students" text="Enroll in a course to unlock company, role and exam tests, and your results.">
        <Button component={Link} href="/app/my_courses">
          Browse courses
        </Button>
        <Button component={Link} href="/app" variant="default">
          Return to dashboard
        </Button>
      </GatePanel>
    );
  }
  return <EnrolmentCheckFailed onRetry={() => void query.refetch()} checking={query.isFetching} />;
}
