// Tells analytics who is signed in and which area of the interface is open.
import { useRouter } from 'next/router';
import { useEffect, useState } from 'react';
import { useAppSelector } from '@/store/hooks';
import type { Analytics } from './analytics';

/** Without `client`, the app's analytics, loaded after the first screen. */
export function AnalyticsRouteTracker({ client: given }: { client?: Analytics }) {
  const [client, setClient] = useState<Analytics | null>(given ?? null);
  useEffect(() => {
    if (client) return undefined;
    let gone = false;
    void import('./analytics').then(
      (m) => {
        if (!gone) setClient(m.analytics);
      },
      (e) => console.warn('[Analytics] could not load:', e),
    );
    return () => {
      gone = true;
    };
  }, [client]);
  const router = useRouter();
  const user = useAppSelector((s) => s.userData) as Record<string, unknown>;
  const userId = user.user_id;
  const roleId = user.role_id;

  useEffect(() => {
    if (!client) return;
    client.setRole(roleId);
    client.identify(user);
    // only a change of user or role tells analytics again
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [userId, roleId, client]);

  useEffect(() => {
    if (!client) return undefined;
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
  }, [roleId, client]);

  return null;
}
