// Tells analytics who is signed in and which area of the interface is open.
import { useRouter } from 'next/router';
import { useEffect } from 'react';
import { useAppSelector } from '@/store/hooks';
import { analytics as defaultAnalytics, type Analytics } from './analytics';

export function AnalyticsRouteTracker({ client = defaultAnalytics }: { client?: Analytics }) {
  const router = useRouter();
  const user = useAppSelector((s) => s.userData) as Record<string, unknown>;
  const userId = user.user_id;
  const roleId = user.role_id;

  useEffect(() => {
    client.setRole(roleId);
    client.identify(user);
    // only a change of user or role tells analytics again
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [userId, roleId]);

  useEffect(() => {
    const seen = (path: string) => {
      const bare = path.split('?')[0].split('#')[0];
      if (bare === '/sign_in' || bare === '/sign_in/') {
        client.reset();
        return;
      }
      client.setRole(roleId);
      client.setModule(bare);
      client.moduleEntered(client.currentModule());
    };
    seen(router.asPath);
    router.events.on('routeChangeComplete', seen);
    return () => router.events.off('routeChangeComplete', seen);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [roleId]);

  return null;
}
