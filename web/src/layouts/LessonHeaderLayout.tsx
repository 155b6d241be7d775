import Link from '@/components/AppLink';
import type { ReactNode } from 'react';
import { Menu } from '@mantine/core';
import { useAppSelector } from '@/store/hooks';
import { IconLogout, iconSize } from '@/ui/icons';
import { MenuItem, PageHeadingScope } from '@/ui';
import RootWrapper from './RootWrapper';
import UserMenu from './UserMenu';
import { useDirectionFromLanguage } from './useDirection';
import { useSignOut } from './useSignOut';
import SkipLink, { mainId } from './SkipLink';

export default function LessonHeaderLayout({ children }: { children: ReactNode }) {
  const user = useAppSelector((s) => s.userData);
  const signOut = useSignOut('confirming');
  useDirectionFromLanguage();
  return (
    <RootWrapper>
      <SkipLink />
      <header className="app-header lesson-header">
        <Link href="/" className="brand">
          <img src="/assets/images/logo-dark.svg" alt="" className="brand-logo" width={28} height={28} />
          <span>Tamsket</span>
        </Link>
        {Boolean(user.email) && (
          <div className="header-end">
            <UserMenu name={String(user.user_name ?? '')} email={String(user.email ?? '')}>
              <MenuItem color="red" leftSection={<IconLogout size={iconSize.inline} />} onClick={() => void signOut()}>
                Sign Out
              </MenuItem>
            </UserMenu>
          </div>
        )}
      </header>
      <main id={mainId} tabIndex={-1}>
        <PageHeadingScope>{children}</PageHeadingScope>
      </main>
    </RootWrapper>
  );
}
