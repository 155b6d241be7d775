import { useState, type ReactNode } from 'react';
import { Button } from '@mantine/core';
import { ConfirmDialog, Dialog } from '@/ui';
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
  /** Typed work the dialog would lose: Escape, the close button and a click outside ask first. */
  dirty?: boolean;
  /** Buttons shown before Cancel. */
  extraActions?: ReactNode;
  children: ReactNode;
}

export const unsavedDialogText = 'What you typed in this form is not saved yet.';

/** A dialog with Cancel and its own button. */
export function FormDialog({
  opened, onClose, onDismiss, title, size, submitLabel, onSubmit, busy = false, submitDisabled, holdCancel, enterSubmits, dirty = false, extraActions, children,
}: FormDialogProps) {
  const [asking, setAsking] = useState(false);
  const dismiss = onDismiss ?? onClose;
  return (
    <>
      <Dialog
        opened={opened}
        onClose={() => {
          // while it saves, and over typed work, the dialog does not vanish on a stray key or click
          if (dirty && busy) return;
          if (dirty) setAsking(true);
          else dismiss();
        }}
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
      {/* beside the dialog, not in it, so its Escape does not reach the dialog too */}
      <ConfirmDialog
        opened={opened && asking}
        title="Discard changes?"
        message={unsavedDialogText}
        confirmLabel="Discard"
        cancelLabel="Keep editing"
        danger
        onConfirm={() => {
          setAsking(false);
          dismiss();
        }}
        onCancel={() => setAsking(false)}
      />
    </>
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
