// A dialog's submit: busy while it runs, closes when it is done, keeps the input and shows the
// server's message when it fails.
import { useDialogSave } from '@/features/staff/FormDialog';
import { errorText } from '@/lib/api/errorText';

export function useDialogSubmit(onClose: () => void) {
  const { busy, run: save } = useDialogSave(errorText);
  const run = (work: () => Promise<unknown>) =>
    save(async () => {
      await work();
      onClose();
    });
  return { busy, run };
}
