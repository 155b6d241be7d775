import Link from 'next/link';
import type { ReactNode } from 'react';
import { useAppSelector } from '@/store/hooks';
import RootWrapper from './RootWrapper';
import UserMenu from './UserMenu';
import { useDirectionFromLanguage } from './useDirection';
import { useSignOut } from './useSignOut';

export default function LessonHeaderLayout({ children }: { children: ReactNode }) {
  const user = useAppSelector((s) => s.userData);
  const signOut = useSignOut('confirming');
  useDirectionFromLanguage();
  return (
    <RootWrapper>
      <header className="app-header lesson-header">
        <Link href="/" className="brand">
          <img src="/assets/images/logo-dark.svg" alt="" className="brand-logo" />
          <span>Tamsket</span>
        </Link>
        {Boolean(user.email) && (
          <UserMenu name={String(user.user_name ?? '')} email={String(user.email ?? '')}>
            <button type="button" role="menuitem" onClick={() => void signOut()}>Sign Out</button>
          </UserMenu>
        )}
      </header>
      {children}
    </RootWrapper>
  );
}
