import type { ReactNode } from 'react';
import { PageHeadingScope } from '@/ui';
import RootWrapper from './RootWrapper';
import SkipLink from './SkipLink';

export default function BlankLayout({ children }: { children: ReactNode }) {
  return (
    <RootWrapper>
      <SkipLink to="blank_layout" />
      <main id="blank_layout" tabIndex={-1} className="blank-layout">
        <PageHeadingScope>{children}</PageHeadingScope>
      </main>
    </RootWrapper>
  );
}
