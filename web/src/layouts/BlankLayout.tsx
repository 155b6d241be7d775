import type { ReactNode } from 'react';
import RootWrapper from './RootWrapper';

export default function BlankLayout({ children }: { children: ReactNode }) {
  return (
    <RootWrapper>
      <div id="blank_layout" className="blank-layout">
        {children}
      </div>
    </RootWrapper>
  );
}
