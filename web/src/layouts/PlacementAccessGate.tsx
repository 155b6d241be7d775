import Link from 'next/link';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { getAuthToken, hasAuthToken } from '@/lib/auth/token';
import { httpClient } from '@/lib/api/clients';
import { useAppSelector } from '@/store/hooks';
import { useMounted } from './frame';
import { apiUrl } from '@/lib/api/inventory';
import { Button, Group, Stack, Text, ThemeIcon, Title } from '@mantine/core';
import { LoadingState, SectionCard } from '@/ui';
import { IconLock, IconRefresh, iconSize } from '@/ui/icons';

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
