import Link from '@/components/AppLink';
import { useEffect, useState } from 'react';
import { Badge, Button, Menu } from '@mantine/core';
import { MenuItem } from '@/ui';
import { useOnline } from '@/lib/cache/useOnline';
import { useAppSelector } from '@/store/hooks';
import PasswordDialog from '@/components/PasswordDialog';
import CertificatesDialog from '@/components/CertificatesDialog';
import { aiAvailable, duzivevPrepAvailable } from '@/lib/native/probes';
import {
  IconBrain, IconCalendarEvent, IconCertificate, IconKey, IconLogout, IconUser, IconWifiOff, iconSize,
} from '@/ui/icons';
import HeaderBar from './HeaderBar';
import UserMenu from './UserMenu';
import { useDirectionFromLanguage } from './useDirection';
import { useSignOut } from './useSignOut';

export default function LearnerHeader() {
  const user = useAppSelector((s) => s.userData);
  const online = useOnline();
  const [dialog, setDialog] = useState<'password' | 'certificates' | null>(null);
  const [aiModels, setAiModels] = useState(false);
  const signOut = useSignOut('confirming');
  useDirectionFromLanguage();
  useEffect(() => {
    let live = true;
    void Promise.all([aiAvailable(), duzivevPrepAvailable()]).then(([ai, prep]) => live && setAiModels(ai && prep && Number(user.role_id) > 0));
    return () => {
      live = false;
    };
  }, [user.role_id]);
  const icon = (Picture: typeof IconUser) => <Picture size={iconSize.inline} />;
  return (
    <HeaderBar className="learner-header">
      {!online && (
        <Badge color="yellow" variant="light" leftSection={icon(IconWifiOff)} tt="none" className="offline-badge">
          Duzivev Mode
        </Badge>
      )}
      <Button variant="subtle" color="gray" leftSection={icon(IconCertificate)} onClick={() => setDialog('certificates')}>
        My Certificates
      </Button>
      <UserMenu name={String(user.user_name ?? '')} email={String(user.email ?? '')}>
        <Menu.Item component={Link} href="/app/profile" leftSection={icon(IconUser)}>
          Your Profile
        </Menu.Item>
        <Menu.Item component={Link} href="/app/timetable/leave" leftSection={icon(IconCalendarEvent)}>
          Your Leaves
        </Menu.Item>
        <Menu.Item leftSection={icon(IconKey)} onClick={() => setDialog('password')}>
          Reset Password
        </Menu.Item>
        {aiModels && (
          <Menu.Item component={Link} href="/app/ai_models" leftSection={icon(IconBrain)}>
            AI models
          </Menu.Item>
        )}
        <MenuItem color="red" leftSection={icon(IconLogout)} onClick={() => void signOut()}>
          Sign Out
        </MenuItem>
      </UserMenu>
      <PasswordDialog opened={dialog === 'password'} onClose={() => setDialog(null)} />
      {dialog === 'certificates' && <CertificatesDialog onClose={() => setDialog(null)} />}
    </HeaderBar>
  );
}
