import type { ReactNode } from 'react';
import { useAppSelector } from '@/store/hooks';
import { PageHeadingScope } from '@/ui';
import RootWrapper from './RootWrapper';
import StaffSidebar from './StaffSidebar';
import StaffHeader from './StaffHeader';
import useFoldOnNarrow from './useFoldOnNarrow';
import { ScrollToTop, useMounted, useScreenLoader, useTransitionClass } from './frame';
import SkipLink, { mainId } from './SkipLink';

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
