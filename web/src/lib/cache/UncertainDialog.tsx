// The question about a queued write that may have been sent: drop it or send it again.
import { Button, Text } from '@mantine/core';
import { Dialog } from '@/ui';

export interface UncertainDialogProps {
  title: string;
  text: string;
  busy: boolean;
  onClose: () => void;
  choose: (choice: 'send' | 'drop') => void;
}

export default function UncertainDialog({ title, text, busy, onClose, choose }: UncertainDialogProps) {
  return (
    <Dialog
      opened
      onClose={onClose}
      title={title}
      size="sm"
      role="alertdialog"
      actions={
        <>
          <Button variant="default" onClick={() => choose('drop')} disabled={busy} data-autofocus>
            Drop
          </Button>
          <Button onClick={() => choose('send')} loading={busy}>
            Send again
          </Button>
        </>
      }
    >
      <Text size="sm">{text}</Text>
      <Text size="sm">Send it again only if it is missing there.</Text>
    </Dialog>
  );
}
