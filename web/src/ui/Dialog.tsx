import { useLayoutEffect, useRef, type ReactNode } from 'react';
import { Button, Group, Modal, Stack, Text, type ModalProps } from '@mantine/core';

export interface DialogProps extends Omit<ModalProps, 'title' | 'opened' | 'onClose'> {
  opened: boolean;
  onClose: () => void;
  title: ReactNode;
  children?: ReactNode;
  /** Buttons at the bottom, primary action last. */
  actions?: ReactNode;
  /** "alertdialog" for a dialog that asks before going on, while it is open; named by the title too. */
  role?: 'dialog' | 'alertdialog';
}

/**
 * Names the wrapper that carries a role other than "dialog" by the dialog's title: the kit's
 * modal puts such a role on the wrapper around its window (which stays a named "dialog").
 */
function NamedWrapper() {
  const mark = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const title = mark.current?.closest('.mantine-Modal-title')?.id;
    if (title) mark.current?.closest('.mantine-Modal-root')?.setAttribute('aria-labelledby', title);
  }, []);
  return <span ref={mark} hidden />;
}

/** A modal window over the page; Escape, the close button and the backdrop call `onClose`. */
export function Dialog({ opened, onClose, title, children, actions, role, ...modal }: DialogProps) {
  const named = role === undefined || role === 'dialog' ? title : (
    <>
      {title}
      <NamedWrapper />
    </>
  );
  return (
    <Modal opened={opened} onClose={onClose} title={named} closeButtonProps={{ 'aria-label': 'Close' }} role={opened ? role : undefined} {...modal}>
      <Stack gap="md">
        {children}
        {actions ? (
          <Group justify="flex-end" gap="sm">
            {actions}
          </Group>
        ) : null}
      </Stack>
    </Modal>
  );
}

export interface ConfirmDialogProps {
  opened: boolean;
  title: ReactNode;
  /** The question or warnings; a list of lines is shown one under the other. */
  message?: ReactNode | ReactNode[];
  confirmLabel?: string;
  cancelLabel?: string;
  onConfirm: () => void;
  /** Also called by Escape and the close button. */
  onCancel: () => void;
  /** Paints the confirm button red, for destructive actions. */
  danger?: boolean;
  /** Disables both buttons and spins the confirm button. */
  busy?: boolean;
}

/** Asks before an action; the cancel button has the focus, so Enter never confirms by accident. */
export function ConfirmDialog({
  opened, title, message, confirmLabel = 'Confirm', cancelLabel = 'Cancel', onConfirm, onCancel, danger, busy,
}: ConfirmDialogProps) {
  const lines = Array.isArray(message) ? message : message ? [message] : [];
  return (
    <Dialog
      opened={opened}
      onClose={() => {
        if (!busy) onCancel();
      }}
      title={title}
      size="sm"
      role="alertdialog"
      actions={
        <>
          <Button variant="default" onClick={onCancel} disabled={busy} data-autofocus>
            {cancelLabel}
          </Button>
          <Button color={danger ? 'red' : undefined} onClick={onConfirm} loading={busy}>
            {confirmLabel}
          </Button>
        </>
      }
    >
      {lines.map((line, i) => (
        <Text key={i} size="sm">
          {line}
        </Text>
      ))}
    </Dialog>
  );
}
