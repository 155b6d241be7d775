import { useState } from 'react';
import { Menu } from '@mantine/core';
import { MenuItem } from '@/ui';
import { useAppSelector } from '@/store/hooks';
import PasswordDialog from '@/components/PasswordDialog';
import { IconKey, IconLogout, iconSize } from '@/ui/icons';
import HeaderBar from './HeaderBar';
import UserMenu from './UserMenu';
import { useDirectionFromLanguage } from './useDirection';
import { useSignOut } from './useSignOut';

export default function StaffHeader() {
  const user = useAppSelector((s) => s.userData);
  const [passwordOpen, setPasswordOpen] = useState(false);
  const signOut = useSignOut('direct');
  useDirectionFromLanguage();
  return (
    <HeaderBar className="staff-header">
      <UserMenu name={String(user.user_name ?? '')} email={String(user.email ?? '')}>
        <Menu.Item leftSection={<IconKey size={iconSize.inline} />} onClick={() => setPasswordOpen(true)}>
          Reset Password
        </Menu.Item>
        <MenuItem color="red" leftSection={<IconLogout size={iconSize.inline} />} onClick={() => void signOut()}>
          Sign Out
        </MenuItem>
      </UserMenu>
      <PasswordDialog opened={passwordOpen} onClose={() => setPasswordOpen(false)} />
    </HeaderBar>
  );
}
