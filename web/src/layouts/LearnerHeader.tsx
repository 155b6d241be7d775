import Link from 'next/link';
import { useEffect, useState } from 'react';
import { useOnline } from '@/lib/cache/useOnline';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { toggleSidebar } from '@/store/themeConfigSlice';
import HomeLink from '@/components/HomeLink';
import PasswordDialog from '@/components/PasswordDialog';
import CertificatesDialog from '@/components/CertificatesDialog';
import { aiAvailable, duzivevPrepAvailable } from '@/lib/native/probes';
import UserMenu from './UserMenu';
import { useDirectionFromLanguage } from './useDirection';
import { useSignOut } from './useSignOut';

export default function LearnerHeader() {
  const user = useAppSelector((s) => s.userData);
  const dispatch = useAppDispatch();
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
  return (
    <header className="app-header learner-header">
      <HomeLink className="brand">
        <img src="/assets/images/logo.svg" alt="" className="brand-logo" />
        <span>Tamsket</span>
      </HomeLink>
      <button type="button" className="sidebar-toggle" aria-label="Toggle sidebar" onClick={() => dispatch(toggleSidebar())}>
        ☰
      </button>
      <button type="button" onClick={() => setDialog('certificates')}>My Certificates</button>
      {!online && <span className="badge offline-badge">Duzivev Mode</span>}
      <UserMenu name={String(user.user_name ?? '')} email={String(user.email ?? '')}>
        <Link role="menuitem" href="/app/profile">Your Profile</Link>
        <Link role="menuitem" href="/app/timetable/leave">Your Leaves</Link>
        <button type="button" role="menuitem" onClick={() => setDialog('password')}>Reset Password</button>
        {aiModels && <Link role="menuitem" href="/app/ai_models">AI models</Link>}
        <button type="button" role="menuitem" onClick={() => void signOut()}>Sign Out</button>
      </UserMenu>
      {dialog === 'password' && <PasswordDialog onClose={() => setDialog(null)} />}
      {dialog === 'certificates' && <CertificatesDialog onClose={() => setDialog(null)} />}
    </header>
  );
}
