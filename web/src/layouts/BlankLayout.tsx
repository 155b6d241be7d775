import type { ReactNode } from 'react';
import { PageHeadingScope } from '@/ui';
import RootWrapper from './RootWrapper';

export default function BlankLayout({ children }: { children: ReactNode }) {
  return (
    <RootWrapper>
      <main id="blank_layout" className="blank-layout">
        <PageHeadingScope>{children}</PageHeadingScope>
      </main>
    </RootWrapper>
  );
}
