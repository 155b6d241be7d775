// A dialog's submit: busy while it runs, closes when it is done, keeps the input and shows the
// server's message when it fails.
import { useState } from 'react';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';

export function useDialogSubmit(onClose: () => void) {
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await work();
      onClose();
    } catch (e) {
      showToast('error', errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return { busy, run };
}
