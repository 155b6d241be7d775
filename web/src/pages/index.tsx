import { useRouter } from 'next/router';
import { useEffect } from 'react';
import { useAppSelector } from '@/store/hooks';
import { homePath } from '@/lib/session';
import { withLayout } from '@/layouts/withLayout';

function Index() {
  const router = useRouter();
  const user = useAppSelector((s) => s.userData);
  useEffect(() => {
    if (router.isReady) void router.replace(homePath(user));
    // Once, when the router is ready.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [router.isReady]);
  return null;
}

export default withLayout(Index, '/');
