import Link from '@/components/AppLink';
import { useEffect, useState } from 'react';
import { Badge, Button, Menu } from '@mantine/core';
import { MenuItem } from '@/ui';
import { useOnline } from '@/lib/cache/useOnline';
import { useAppSelector } from '@/store/hooks';
import { aiAvailable, duzivevPrepAvailable } from '@/lib/native/probes';
import {
  IconBrain, IconCalendarEvent, IconCertificate, IconKey, IconLogout, IconUser, IconWifiOff, iconSize,
} from '@/ui/icons';
import HeaderBar from './HeaderBar';
import UserMenu from './UserMenu';
import { useDirectionFromLanguage } from './useDirection';
import { useSignOut } from './useSignOut';
import { useOnDemand, usePasswordDialog } from './onDemand';

const certificatesDialog = () => import('@/components/CertificatesDialog');

export default function LearnerHeader() {
  const user = useAppSelector((s) => s.userData);
  const online = useOnline();
  const password = usePasswordDialog();
  const [CertificatesDialog, loadCertificates] = useOnDemand(certificatesDialog);
  const [certificates, setCertificates] = useState(false);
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
      <Button variant="subtle" color="gray" leftSection={icon(IconCertificate)} onClick={() => void loadCertificates().then(() => setCertificates(true))}>
        My Certificates
      </Button>
      <UserMenu name={String(user.user_name ?? '')} email={String(user.email ?? '')} onOpen={password.preload}>
        <Menu.Item component={Link} href="/app/profile" leftSection={icon(IconUser)}>
          Your Profile
        </Menu.Item>
        <Menu.Item component={Link} href="/app/timetable/leave" leftSection={icon(IconCalendarEvent)}>
          Your Leaves
        </Menu.Item>
        <Menu.Item leftSection={icon(IconKey)} onClick={password.open}>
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
      {password.element}
      {certificates && CertificatesDialog && <CertificatesDialog onClose={() => setCertificates(false)} />}
    </HeaderBar>
  );
}
