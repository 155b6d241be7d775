// The one enrolment gate. Learners (role 3) use the labs and the code editor only when enrolled
// in a course, other roles go straight in; the placement pages gate every signed-in user. Both
// faces share the panels, and a check that could not decide is never shown as "not enrolled".
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { Button, Group, Stack, Text, ThemeIcon, Title } from '@mantine/core';
import { LoadingState, SectionCard } from '@/ui';
import { IconLock, IconRefresh, iconSize } from '@/ui/icons';
import { decodeTokenPayload, getAuthToken } from '@/lib/auth/token';
import { checkEnrolment } from '@/lib/enrolment';
import { homePath } from '@/lib/session';
import { useAppSelector } from '@/store/hooks';

export type Enrolment = 'pending' | 'yes' | 'no' | 'login' | 'failed';
export const enrolmentCheckTimeoutMs = 5_000;

function signedIn() {
  const claims = decodeTokenPayload(getAuthToken());
  return { roleId: Number(claims?.role_id ?? 0), userId: claims?.user_id ?? claims?.id ?? 0 };
}

export interface LearnerEnrolment {
  state: Enrolment;
  /** Runs the check again (after a failure). */
  retry(): void;
  checking: boolean;
}

/** The cached answer for this learner, else the server's; other roles are let in. */
export function useLearnerEnrolment(): LearnerEnrolment {
  const { asPath } = useRouter();
  const [state, setState] = useState<Enrolment>('pending');
  const [checking, setChecking] = useState(false);
  const [round, setRound] = useState(0);
  useEffect(() => {
    const { roleId, userId } = signedIn();
    if (roleId !== 3) {
      setState('yes');
      return;
    }
    let live = true;
    setChecking(true);
    if (round === 0) setState('pending');
    void checkEnrolment(userId, { timeoutMs: enrolmentCheckTimeoutMs }).then((o) => {
      if (!live) return;
      setChecking(false);
      setState(o === 'enrolled' ? 'yes' : o === 'not-enrolled' ? 'no' : o === 'sign-in' ? 'login' : 'failed');
    });
    return () => {
      live = false;
    };
  }, [asPath, round]);
  const retry = useCallback(() => setRound((r) => r + 1), []);
  return { state, retry, checking };
}

/** A gate's panel: lock, title (the page's heading), one line and its actions. */
export function GatePanel({ title, text, children }: { title: string; text: string; children: ReactNode }) {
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

export function GateLoading() {
  return (
    <div className="gate-loading">
      <LoadingState label="Loading" />
    </div>
  );
}

export function EnrolmentCheckFailed({ onRetry, checking }: { onRetry(): void; checking: boolean }) {
  return (
    <GatePanel title="Couldn't check your enrollment" text="Check your connection and try again.">
      <Button disabled={checking} onClick={onRetry} leftSection={<IconRefresh size={iconSize.inline} />}>
        {checking ? 'Checking…' : 'Try again'}
      </Button>
    </GatePanel>
  );
}

export function SignInPanel({ title }: { title: string }) {
  const { asPath } = useRouter();
  return (
    <GatePanel title={title} text="Sign in and we'll bring you straight back here.">
      <Button component={Link} href={`/sign_in?redirect=${encodeURIComponent(asPath)}`}>
        Sign in
      </Button>
    </GatePanel>
  );
}

export function NotEnrolledNotice() {
  const userData = useAppSelector((s) => s.userData);
  const { asPath } = useRouter();
  const staff = asPath.startsWith('/panel');
  return (
    <GatePanel title="Labs are for enrolled learners" text="Enrol in a course to use the labs and the code editor.">
      <Button component={Link} href={homePath(userData)}>
        Return to Dashboard
      </Button>
      <Button component={Link} href={staff ? '/panel/my_courses' : '/app/my_courses'} variant="default">
        Browse Courses
      </Button>
    </GatePanel>
  );
}

/** What a lab page shows instead of itself, or null once the learner may use it. */
export function labGateScreen(enrolment: LearnerEnrolment): ReactNode | null {
  switch (enrolment.state) {
    case 'pending':
      return <GateLoading />;
    case 'no':
      return <NotEnrolledNotice />;
    case 'login':
      return <SignInPanel title="Sign in to use the labs" />;
    case 'failed':
      return <EnrolmentCheckFailed onRetry={enrolment.retry} checking={enrolment.checking} />;
    default:
      return null;
  }
}

/** The page for enrolled learners and every other role. */
export function EnrolmentGate({ children }: { children: ReactNode }) {
  const enrolment = useLearnerEnrolment();
  return <>{labGateScreen(enrolment) ?? children}</>;
}
