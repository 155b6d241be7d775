import { useEffect } from 'react';
import { useRouter } from 'next/router';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { toggleSidebar } from '@/store/themeConfigSlice';

/** On narrow windows the sidebar folds away after every route change. */
export default function useFoldOnNarrow() {
  const router = useRouter();
  const dispatch = useAppDispatch();
  const sidebar = useAppSelector((s) => s.themeConfig.sidebar);
  useEffect(() => {
    const done = () => {
      if (window.innerWidth < 1024 && sidebar) dispatch(toggleSidebar());
    };
    router.events?.on('routeChangeComplete', done);
    return () => router.events?.off('routeChangeComplete', done);
  }, [router.events, dispatch, sidebar]);
  return sidebar ? (
    <div className="sidebar-overlay" onClick={() => dispatch(toggleSidebar())} aria-hidden="true" />
  ) : null;
}
