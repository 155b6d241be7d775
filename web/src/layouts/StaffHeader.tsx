import { Menu } from '@mantine/core';
import { MenuItem } from '@/ui';
import { useAppSelector } from '@/store/hooks';
import { IconKey, IconLogout, iconSize } from '@/ui/icons';
import HeaderBar from './HeaderBar';
import UserMenu from './UserMenu';
import { useDirectionFromLanguage } from './useDirection';
import { useSignOut } from './useSignOut';
import { usePasswordDialog } from './onDemand';

export default function StaffHeader() {
  const user = useAppSelector((s) => s.userData);
  const password = usePasswordDialog();
  const signOut = useSignOut('direct');
  useDirectionFromLanguage();
  return (
    <HeaderBar className="staff-header">
      <UserMenu name={String(user.user_name ?? '')} email={String(user.email ?? '')} onOpen={password.preload}>
        <Menu.Item leftSection={<IconKey size={iconSize.inline} />} onClick={password.open}>
          Reset Password
        </Menu.Item>
        <MenuItem color="red" leftSection={<IconLogout size={iconSize.inline} />} onClick={() => void signOut()}>
          Sign Out
        </MenuItem>
      </UserMenu>
      {password.element}
    </HeaderBar>
  );
}
