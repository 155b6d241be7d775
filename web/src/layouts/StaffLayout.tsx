import { useRouter } from 'next/router';
import { useEffect, type ReactNode } from 'react';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { toggleSidebar } from '@/store/themeConfigSlice';
import { PageHeadingScope } from '@/ui';
import RootWrapper from './RootWrapper';
import StaffSidebar from './StaffSidebar';
import StaffHeader from './StaffHeader';
import { ScrollToTop, useMounted, useScreenLoader, useTransitionClass } from './frame';
import SkipLink, { mainId } from './SkipLink';

/** On narrow windows the sidebar folds away after every route change. */
export function useFoldOnNarrow() {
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

export default function StaffLayout({ children }: { children: ReactNode }) {
  const mounted = useMounted();
  const loader = useScreenLoader();
  const animation = useAppSelector((s) => s.themeConfig.animation);
  const cls = useTransitionClass(animation);
  const overlay = useFoldOnNarrow();
  if (!mounted) return null;
  return (
    <RootWrapper>
      <SkipLink />
      {loader}
      {overlay}
      <ScrollToTop />
      <div className="frame staff-frame">
        <StaffSidebar />
        <div className="main-content">
          <StaffHeader />
          <main id={mainId} tabIndex={-1} className={`page-area ${cls}`.trim()}>
            <PageHeadingScope>{children}</PageHeadingScope>
          </main>
          <footer className="app-footer">© {new Date().getFullYear()} Tamsket</footer>
        </div>
      </div>
      <div id="popper-portal" />
      <div id="modal-portal" />
    </RootWrapper>
  );
}
