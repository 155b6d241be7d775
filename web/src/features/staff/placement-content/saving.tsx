// How the forms of these pages send a change: a sent change shows its text, a queued one the
// waiting text, a failure the server's message with the form kept open and filled in.
import { useState } from 'react';
import { Button } from '@mantine/core';
import { useToast } from '@/components/Toast';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';

export type Outcome = { tone: 'success' | 'warning'; text: string };

export function useSaving(onSaved: () => void = () => {}, onClose: () => void = () => {}) {
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  /** Resolves true when the change was sent or queued. */
  const run = async <T,>(call: () => Promise<T>, done: string | ((data: T) => Outcome)): Promise<boolean> => {
    setBusy(true);
    try {
      const out = await sendWrite(call);
      if (out.status === 'queued') showToast('warning', waitingText);
      else if (typeof done === 'string') showToast('success', done);
      else {
        const d = done(out.data);
        showToast(d.tone, d.text);
      }
      onSaved();
      onClose();
      return true;
    } catch (e) {
      showToast('error', rowActionError(e));
      return false;
    } finally {
      setBusy(false);
    }
  };
  return { busy, run, showToast };
}

/** Cancel and the form's own button, for a dialog's actions. */
export function DialogActions({ busy, onClose, onSave, label }: { busy: boolean; onClose: () => void; onSave: () => void; label: string }) {
  return (
    <>
      <Button variant="default" onClick={onClose} disabled={busy}>
        Cancel
      </Button>
      <Button onClick={onSave} loading={busy}>
        {label}
      </Button>
    </>
  );
}
