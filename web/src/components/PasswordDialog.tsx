import { useState } from 'react';
import { changePassword } from '@/lib/session/password';
import { useAppSelector } from '@/store/hooks';
import { useToast } from './Toast';

/** "Reset Password": proves the current password, then sets the new one. */
export default function PasswordDialog({ onClose }: { onClose: () => void }) {
  const user = useAppSelector((s) => s.userData);
  const { showToast } = useToast();
  const [oldPassword, setOld] = useState('');
  const [newPassword, setNew] = useState('');
  const [confirmPassword, setConfirm] = useState('');
  const [busy, setBusy] = useState(false);

  const done = () => {
    setOld('');
    setNew('');
    setConfirm('');
    setBusy(false);
    onClose();
  };

  const submit = async () => {
    setBusy(true);
    const outcome = await changePassword({ email: user.email, userId: user.user_id, current: oldPassword, next: newPassword, confirm: confirmPassword });
    showToast(outcome.type, outcome.message);
    done();
  };

  return (
    <div role="dialog" aria-modal="true" aria-label="Reset Password" className="dialog">
      <h2>Reset Password</h2>
      <label>
        Current Password
        <input name="oldPassword" type="password" value={oldPassword} onChange={(e) => setOld(e.target.value)} />
      </label>
      <label>
        New Password
        <input name="newPassword" type="password" value={newPassword} onChange={(e) => setNew(e.target.value)} />
      </label>
      <label>
        Confirm New Password
        <input name="confirmPassword" type="password" value={confirmPassword} onChange={(e) => setConfirm(e.target.value)} />
      </label>
      <div className="dialog-buttons">
        <button type="button" onClick={onClose}>Cancel</button>
        <button type="button" disabled={busy} onClick={() => void submit()}>
          {busy ? 'Updating...' : 'Update Password'}
        </button>
      </div>
    </div>
  );
}
