// Learners (role 3) use the labs and the code editor only when enrolled in a course; other
// roles go straight in. The IDE, the lab library and the in-page labs share this check.
import { useEffect, useState, type ReactNode } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { Button, Group } from '@mantine/core';
import { EmptyState, LoadingState } from '@/ui';
import { IconLock, iconSize } from '@/ui/icons';
import { decodeTokenPayload, getAuthToken } from '@/lib/auth/token';
import { checkEnrolment } from '@/lib/enrolment';
import { homePath } from '@/lib/session';
import { useAppSelector } from '@/store/hooks';

export type Enrolment = 'pending' | 'yes' | 'no';
export const enrolmentCheckTimeoutMs = 5_000;

function signedIn() {
  const claims = decodeTokenPayload(getAuthToken());
  return { roleId: Number(claims?.role_id ?? 0), userId: claims?.user_id ?? claims?.id ?? 0 };
}

/** The cached answer for this user, else the server's; any failure counts as not enrolled. */
export function useLearnerEnrolment(): Enrolment {
  const { asPath } = useRouter();
  const [state, setState] = useState<Enrolment>('pending');
  useEffect(() => {
    const { roleId, userId } = signedIn();
    if (roleId !== 3) {
      setState('yes');
      return;
    }
    let live = true;
    setState('pending');
    void checkEnrolment(userId, { timeoutMs: enrolmentCheckTimeoutMs }).then((o) => live && setState(o === 'enrolled' ? 'yes' : 'no'));
    return () => {
      live = false;
    };
  }, [asPath]);
  return state;
}

export function NotEnrolledNotice() {
  const userData = useAppSelector((s) => s.userData);
  const { asPath } = useRouter();
  const staff = asPath.startsWith('/panel');
  return (
    <EmptyState
      titleOrder={1}
      icon={<IconLock size={iconSize.state} stroke={1.5} />}
      title="Labs are for enrolled learners"
      message="Enrol in a course to use the labs and the code editor."
      action={
        <Group gap="sm" justify="center">
          <Button component={Link} href={homePath(userData)}>
            Return to Dashboard
          </Button>
          <Button component={Link} href={staff ? '/panel/my_courses' : '/app/my_courses'} variant="default">
            Browse Courses
          </Button>
        </Group>
      }
    />
  );
}

/** The page for enrolled learners and every other role; a spinner while the answer is pending. */
export function EnrolmentGate({ children }: { children: ReactNode }) {
  const enrolment = useLearnerEnrolment();
  if (enrolment === 'pending') return <LoadingState label="Loading" />;
  if (enrolment === 'no') return <NotEnrolledNotice />;
  return <>{children}</>;
}
