import { useState } from 'react';
import { Button } from '@mantine/core';
import { changePassword } from '@/lib/session/password';
import { useAppSelector } from '@/store/hooks';
import { Dialog, PasswordField } from '@/ui';
import { useToast } from './Toast';

/** "Reset Password": proves the current password, then sets the new one. */
export default function PasswordDialog({ opened, onClose }: { opened: boolean; onClose: () => void }) {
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
    <Dialog
      opened={opened}
      onClose={() => {
        if (!busy) onClose();
      }}
      title="Reset Password"
      size="sm"
      actions={
        <>
          <Button variant="default" onClick={onClose} disabled={busy}>
            Cancel
          </Button>
          <Button onClick={() => void submit()} disabled={busy}>
            {busy ? 'Updating...' : 'Update Password'}
          </Button>
        </>
      }
    >
      <form
        className="dialog-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (!busy) void submit();
        }}
      >
        <PasswordField label="Current Password" name="oldPassword" autoComplete="current-password" value={oldPassword} onChange={(e) => setOld(e.currentTarget.value)} data-autofocus />
        <PasswordField label="New Password" name="newPassword" autoComplete="new-password" value={newPassword} onChange={(e) => setNew(e.currentTarget.value)} />
        <PasswordField label="Confirm New Password" name="confirmPassword" autoComplete="new-password" value={confirmPassword} onChange={(e) => setConfirm(e.currentTarget.value)} />
        <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
      </form>
    </Dialog>
  );
}
