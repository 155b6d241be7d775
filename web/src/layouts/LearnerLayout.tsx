import { useRouter } from 'next/router';
import { useCallback, useRef, type ReactNode } from 'react';
import { useAppSelector } from '@/store/hooks';
import { PageHeadingScope } from '@/ui';
import RootWrapper from './RootWrapper';
import LearnerSidebar from './LearnerSidebar';
import LearnerHeader from './LearnerHeader';
import useFoldOnNarrow from './useFoldOnNarrow';
import { ScrollToTop, useMounted, useScreenLoader, useTransitionClass } from './frame';
import SkipLink, { mainId } from './SkipLink';

const unpadded = ['/app/placement_preparation/dashboard', '/app/placement_preparation/details', '/app/placement_preparation/topics'];
const outsideApp = (path: string) => !path.startsWith('/app');

export default function LearnerLayout({ children }: { children: ReactNode }) {
  const mounted = useMounted();
  const loader = useScreenLoader(outsideApp);
  const animation = useAppSelector((s) => s.themeConfig.animation);
  const cls = useTransitionClass(animation);
  const overlay = useFoldOnNarrow();
  const router = useRouter();
  const column = useRef<HTMLDivElement>(null);
  const target = useCallback(() => column.current, []);
  if (!mounted) return null;
  const path = router.asPath.split('?')[0];
  const padding = unpadded.some((p) => path.includes(p)) ? ' no-padding' : '';
  return (
    <RootWrapper>
      <SkipLink />
      {loader}
      {overlay}
      <div className="frame learner-frame">
        <LearnerSidebar />
        <div className="main-content learner-column" ref={column}>
          <LearnerHeader />
          <main id={mainId} tabIndex={-1} className={`page-area${padding} ${cls}`.trim()}>
            <PageHeadingScope>{children}</PageHeadingScope>
          </main>
          <footer className="app-footer">© {new Date().getFullYear()} Tamsket</footer>
          <ScrollToTop target={target} />
        </div>
      </div>
      <div id="popper-portal" />
      <div id="modal-portal" />
    </RootWrapper>
  );
}
