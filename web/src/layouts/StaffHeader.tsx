import { useState } from 'react';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { toggleSidebar } from '@/store/themeConfigSlice';
import HomeLink from '@/components/HomeLink';
import PasswordDialog from '@/components/PasswordDialog';
import UserMenu from './UserMenu';
import { useDirectionFromLanguage } from './useDirection';
import { useSignOut } from './useSignOut';

export default function StaffHeader() {
  const user = useAppSelector((s) => s.userData);
  const dispatch = useAppDispatch();
  const [passwordOpen, setPasswordOpen] = useState(false);
  const signOut = useSignOut('direct');
  useDirectionFromLanguage();
  return (
    <header className="app-header staff-header">
      <HomeLink className="brand">
        <img src="/assets/images/logo.svg" alt="" className="brand-logo" />
        <span>Tamsket</span>
      </HomeLink>
      <button type="button" className="sidebar-toggle" aria-label="Toggle sidebar" onClick={() => dispatch(toggleSidebar())}>
        ☰
      </button>
      <UserMenu name={String(user.user_name ?? '')} email={String(user.email ?? '')}>
        <button type="button" role="menuitem" onClick={() => setPasswordOpen(true)}>Reset Password</button>
        <button type="button" role="menuitem" onClick={() => void signOut()}>Sign Out</button>
      </UserMenu>
      {passwordOpen && <PasswordDialog onClose={() => setPasswordOpen(false)} />}
    </header>
  );
}
