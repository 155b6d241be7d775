import type { ReactNode } from 'react';
import { useAppSelector } from '@/store/hooks';
import { PageHeadingScope } from '@/ui';
import RootWrapper from './RootWrapper';
import { useScreenLoader, useTransitionClass } from './frame';
import SkipLink, { mainId } from './SkipLink';

export default function DefaultLayout({ children }: { children: ReactNode }) {
  const animation = useAppSelector((s) => s.themeConfig.animation);
  const loader = useScreenLoader();
  const cls = useTransitionClass(animation);
  return (
    <RootWrapper>
      <SkipLink />
      {loader}
      <main id={mainId} tabIndex={-1} className={`default-layout ${cls}`.trim()}>
        <PageHeadingScope>{children}</PageHeadingScope>
      </main>
    </RootWrapper>
  );
}
