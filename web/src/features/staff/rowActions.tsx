import { useEffect, useState } from 'react';
import { ActionIcon, Switch, Tooltip } from '@mantine/core';
import { ConfirmDialog } from '@/ui';
import { IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { rowActionError, sendWrite, waitingText } from '@/lib/staff/writes';

export const statusFailedText = 'Unable to update status';

/** The active/inactive switch of a row: moves at once, goes back when the change fails. */
export function StatusSwitch({ active, onChange, label }: { active: boolean; onChange: (next: boolean) => Promise<unknown>; label: string }) {
  const { showToast } = useToast();
  const [on, setOn] = useState(active);
  const [busy, setBusy] = useState(false);
  useEffect(() => setOn(active), [active]);
  const flip = async (next: boolean) => {
    setOn(next);
    setBusy(true);
    try {
      const out = await sendWrite(() => onChange(next));
      if (out.status === 'queued') showToast('warning', waitingText);
    } catch {
      setOn(!next);
      showToast('error', statusFailedText);
    } finally {
      setBusy(false);
    }
  };
  return <Switch checked={on} disabled={busy} onChange={(e) => void flip(e.currentTarget.checked)} aria-label={label} />;
}

const capital = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

/**
 * "Delete" of a row: asks "Delete {Thing}" first; cancelling sends nothing. `onDelete` does the
 * request; its success text shows only when it was sent, a queued one is reported as waiting.
 */
export function DeleteAction({
  thing,
  onDelete,
  successText,
  onDone,
  title = `Delete ${capital(thing)}`,
  message = `Are you sure you want to delete this ${thing.toLowerCase()}?`,
  label = 'Delete',
}: {
  thing: string;
  onDelete: () => Promise<unknown>;
  successText: string;
  onDone?: () => void;
  /** The question's own wording where a page has one. */
  title?: string;
  message?: string;
  /** The button's name. */
  label?: string;
}) {
  const { showToast } = useToast();
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    setBusy(true);
    try {
      const out = await sendWrite(onDelete);
      showToast(out.status === 'sent' ? 'success' : 'warning', out.status === 'sent' ? successText : waitingText);
      setAsking(false);
      onDone?.();
    } catch (e) {
      showToast('error', rowActionError(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <>
      <Tooltip label={label}>
        <ActionIcon variant="subtle" color="red" aria-label={label} onClick={() => setAsking(true)}>
          <IconTrash size={iconSize.inline} />
        </ActionIcon>
      </Tooltip>
      <ConfirmDialog
        opened={asking}
        title={title}
        message={message}
        confirmLabel="Delete"
        danger
        busy={busy}
        onConfirm={() => void confirm()}
        onCancel={() => setAsking(false)}
      />
    </>
  );
}
