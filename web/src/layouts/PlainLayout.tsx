import type { ReactNode } from 'react';
import { PageHeadingScope } from '@/ui';

export default function PlainLayout({ children }: { children: ReactNode }) {
  return (
    <main className="plain-layout">
      <PageHeadingScope>{children}</PageHeadingScope>
    </main>
  );
}
