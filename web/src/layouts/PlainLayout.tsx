import type { ReactNode } from 'react';
import { PageHeadingScope } from '@/ui';
import SkipLink, { mainId } from './SkipLink';

export default function PlainLayout({ children }: { children: ReactNode }) {
  return (
    <>
      <SkipLink />
      <main id={mainId} tabIndex={-1} className="plain-layout">
        <PageHeadingScope>{children}</PageHeadingScope>
      </main>
    </>
  );
}
