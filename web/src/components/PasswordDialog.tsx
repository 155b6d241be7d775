import { useState } from 'react';
import { apiBase } from '@/lib/config';
import { getAuthToken } from '@/lib/auth/token';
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
    const error = (m: string) => showToast('error', m);
    if (!oldPassword.trim() || !newPassword.trim() || !confirmPassword.trim()) return error('All password fields are required'), done();
    if (newPassword !== confirmPassword) return error('New passwords do not match'), done();
    if (newPassword.length < 6) return error('New password must be at least 6 characters long'), done();
    if (newPassword === oldPassword) return error('New password must be different from current password'), done();
    setBusy(true);
    try {
      const check = await fetch(`${apiBase}/auth/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ identity: user.email, password: oldPassword }),
      });
      if (check.status !== 200) {
        error('Current password is incorrect');
        return done();
      }
      const res = await fetch(`${apiBase}/user/${encodeURIComponent(String(user.user_id ?? ''))}`, {
        method: 'PATCH',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${getAuthToken() ?? ''}` },
        body: JSON.stringify({ password: newPassword }),
      });
      if (res.status === 200) showToast('success', 'Password updated successfully');
      else error(res.status === 401 ? 'Current password is incorrect' : 'An error occurred while updating the password');
    } catch {
      error('An error occurred while updating the password');
    }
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
