import type { ReactNode } from 'react';
import { useAppSelector } from '@/store/hooks';
import { PageHeadingScope } from '@/ui';
import RootWrapper from './RootWrapper';
import { useScreenLoader, useTransitionClass } from './frame';

export default function DefaultLayout({ children }: { children: ReactNode }) {
  const animation = useAppSelector((s) => s.themeConfig.animation);
  const loader = useScreenLoader();
  const cls = useTransitionClass(animation);
  return (
    <RootWrapper>
      {loader}
      <main className={`default-layout ${cls}`.trim()}>
        <PageHeadingScope>{children}</PageHeadingScope>
      </main>
    </RootWrapper>
  );
}
