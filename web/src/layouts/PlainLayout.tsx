import type { ReactNode } from 'react';

export default function PlainLayout({ children }: { children: ReactNode }) {
  return <div className="plain-layout">{children}</div>;
}
