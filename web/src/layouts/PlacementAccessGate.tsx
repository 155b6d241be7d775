import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { hasAuthToken } from '@/lib/auth/token';
import { checkEnrolment } from '@/lib/enrolment';
import { useAppSelector } from '@/store/hooks';
import { useMounted } from './frame';
import { Button, Group, Stack, Text, ThemeIcon, Title } from '@mantine/core';
import { LoadingState, SectionCard } from '@/ui';
import { IconLock, IconRefresh, iconSize } from '@/ui/icons';

export type Enrolment = 'yes' | 'no' | 'login';

/** The shared enrolment check as the gate's answer; a check that could not decide fails the query. */
export async function gateEnrolment(userId: unknown): Promise<Enrolment> {
  const outcome = await checkEnrolment(userId);
  if (outcome === 'enrolled') return 'yes';
  if (outcome === 'not-enrolled') return 'no';
  if (outcome === 'sign-in') return 'login';
  throw new Error('The enrolment could not be checked');
}

function Loading() {
  return (
    <div className="gate-loading">
      <LoadingState label="Loading" />
    </div>
  );
}

function Panel({ title, text, children }: { title: string; text: string; children: ReactNode }) {
  return (
    <section className="gate-panel">
      <SectionCard maw={560} mx="auto">
        <Stack align="center" ta="center" gap="sm" py="md">
          <ThemeIcon size={56} radius="xl" variant="light" aria-hidden="true">
            <IconLock size={28} />
          </ThemeIcon>
          <Title order={1} fz="h3">
            {title}
          </Title>
          <Text c="dimmed">{text}</Text>
          <Group gap="sm" justify="center">
            {children}
          </Group>
        </Stack>
      </SectionCard>
    </section>
  );
}

export default function PlacementAccessGate({ children }: { children: ReactNode }) {
  const mounted = useMounted();
  const router = useRouter();
  const userId = useAppSelector((s) => s.userData.user_id ?? s.userData.id);
  const signedIn = mounted && hasAuthToken();
  const query = useQuery(['enrolment', userId], () => gateEnrolment(userId), {
    enabled: signedIn,
    retry: 1,
    staleTime: 600_000,
    cacheTime: 1_800_000,
  });

  if (!mounted || (signedIn && query.isLoading)) return <Loading />;
  if (signedIn && query.data === 'yes') return <>{children}</>;

  if (!signedIn || query.data === 'login') {
    return (
      <Panel title="Sign in to open preparation tests" text="Sign in and we'll bring you straight back here.">
        <Button component={Link} href={`/sign_in?redirect=${encodeURIComponent(router.asPath)}`}>
          Sign in
        </Button>
      </Panel>
    );
  }
  if (query.data === 'no') {
    return (
      <Panel title="Preparation tests are for enrolled students" text="Enroll in a course to unlock company, role and exam tests, and your results.">
        <Button component={Link} href="/app/my_courses">
          Browse courses
        </Button>
        <Button component={Link} href="/app" variant="default">
          Return to dashboard
        </Button>
      </Panel>
    );
  }
  return (
    <Panel title="Couldn't check your enrollment" text="Check your connection and try again.">
      <Button disabled={query.isFetching} onClick={() => void query.refetch()} leftSection={<IconRefresh size={iconSize.inline} />}>
        {query.isFetching ? 'Checking…' : 'Try again'}
      </Button>
    </Panel>
  );
}
