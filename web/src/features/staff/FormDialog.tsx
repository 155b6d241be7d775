import { useState, type ReactNode } from 'react';
import { Button } from '@mantine/core';
import { Dialog } from '@/ui';
import { useToast } from '@/components/Toast';
import { rowActionError } from '@/features/staff/kit/writes';

export interface FormDialogProps {
  opened: boolean;
  /** Cancel, Escape and the close button. */
  onClose: () => void;
  /** Escape and the close button when they differ from Cancel (a dialog that must stay open while it works). */
  onDismiss?: () => void;
  title: ReactNode;
  size?: string;
  submitLabel: ReactNode;
  onSubmit: () => void;
  /** Spins the dialog's own button. */
  busy?: boolean;
  submitDisabled?: boolean;
  /** Cancel waits too while the dialog is busy. */
  holdCancel?: boolean;
  /** The fields sit in a form, so Enter in one of them submits. */
  enterSubmits?: boolean;
  /** Buttons shown before Cancel. */
  extraActions?: ReactNode;
  children: ReactNode;
}

/** A dialog with Cancel and its own button. */
export function FormDialog({
  opened, onClose, onDismiss, title, size, submitLabel, onSubmit, busy = false, submitDisabled, holdCancel, enterSubmits, extraActions, children,
}: FormDialogProps) {
  return (
    <Dialog
      opened={opened}
      onClose={onDismiss ?? onClose}
      title={title}
      size={size}
      actions={
        <>
          {extraActions}
          <Button variant="default" onClick={onClose} disabled={holdCancel ? busy : undefined}>
            Cancel
          </Button>
          <Button onClick={onSubmit} loading={busy} disabled={submitDisabled}>
            {submitLabel}
          </Button>
        </>
      }
    >
      {enterSubmits ? (
        <form
          onSubmit={(e) => {
            e.preventDefault();
            onSubmit();
          }}
        >
          {children}
          <button type="submit" hidden />
        </form>
      ) : (
        children
      )}
    </Dialog>
  );
}

/**
 * Runs a dialog's save with the dialog busy; a failure shows the server's message (as `describe`
 * words it) and leaves the dialog open as filled in.
 */
export function useDialogSave(describe: (e: unknown) => string = rowActionError) {
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await work();
    } catch (e) {
      showToast('error', describe(e));
    } finally {
      setBusy(false);
    }
  };
  return { busy, run, showToast };
}
