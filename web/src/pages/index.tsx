import { useRouter } from 'next/router';
import { useEffect } from 'react';
import { useAppSelector } from '@/store/hooks';
import { homePath } from '@/lib/session';
import { withDefaultLayout } from '@/layouts/frames/default';
import { atErrorRoute } from '@/lib/routing/guard';

function Index() {
  const router = useRouter();
  const user = useAppSelector((s) => s.userData);
  useEffect(() => {
    // the error route's address is served this page too: the route guard takes it to /404
    if (router.isReady && !atErrorRoute(router.asPath)) void router.replace(homePath(user));
    // Once, when the router is ready.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [router.isReady]);
  return null;
}

export default withDefaultLayout(Index, '/');
