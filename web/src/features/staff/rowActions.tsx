import { useEffect, useRef, useState } from 'react';
import { ActionIcon, Switch, Tooltip } from '@mantine/core';
import { ConfirmDialog } from '@/ui';
import { IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { onReplayed } from '@/lib/cache/requestSync';

export const statusFailedText = 'Unable to update status';

/**
 * The active/inactive switch of a row: moves at once, goes back when the change fails. A change
 * queued offline shows until the queue is sent again; then the switch shows the server's state.
 */
export function StatusSwitch({ active, onChange, label, successText }: { active: boolean; onChange: (next: boolean) => Promise<unknown>; label: string; successText?: string }) {
  const { showToast } = useToast();
  const [on, setOn] = useState(active);
  const [busy, setBusy] = useState(false);
  const [queued, setQueued] = useState(false);
  const latest = useRef(active);
  latest.current = active;
  useEffect(() => setOn(active), [active]);
  // the list was read again after the replay; an unchanged row does not change `active`
  useEffect(() => {
    if (!queued) return;
    return onReplayed(() => {
      setOn(latest.current);
      setQueued(false);
    });
  }, [queued]);
  const flip = async (next: boolean) => {
    setOn(next);
    setBusy(true);
    try {
      const out = await sendWrite(() => onChange(next));
      if (out.status === 'queued') {
        setQueued(true);
        showToast('warning', waitingText);
      } else if (successText) showToast('success', successText);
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
 * An icon button of a row that asks first; cancelling sends nothing. `run` does the request; its
 * success text shows only when it was sent, a queued one is reported as waiting, a failure keeps
 * the question open.
 */
export function ConfirmedAction({ tooltip, label = tooltip, icon, color, title, message, confirmLabel, danger, run, successText, onDone }: {
  tooltip: string;
  /** The button's accessible name, when it says more than the tooltip. */
  label?: string;
  icon: React.ReactNode;
  color?: string;
  title: string;
  message: string;
  confirmLabel: string;
  danger?: boolean;
  run: () => Promise<unknown>;
  successText: string;
  onDone?: () => void;
}) {
  const { showToast } = useToast();
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    setBusy(true);
    try {
      const out = await sendWrite(run);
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
      <Tooltip label={tooltip}>
        <ActionIcon variant="subtle" color={color} aria-label={label} onClick={() => setAsking(true)}>
          {icon}
        </ActionIcon>
      </Tooltip>
      <ConfirmDialog
        opened={asking}
        title={title}
        message={message}
        confirmLabel={confirmLabel}
        danger={danger}
        busy={busy}
        onConfirm={() => void confirm()}
        onCancel={() => setAsking(false)}
      />
    </>
  );
}

/** "Delete" of a row: asks "Delete {Thing}" first (or the page's own `message`). */
export function DeleteAction({ thing, onDelete, successText, onDone, message, title, label = 'Delete' }: {
  thing: string;
  onDelete: () => Promise<unknown>;
  successText: string;
  onDone?: () => void;
  /** A page's own question instead of "Are you sure you want to delete this {thing}?". */
  message?: string;
  /** A page's own title instead of "Delete {Thing}". */
  title?: string;
  /** The button's name. */
  label?: string;
}) {
  return (
    <ConfirmedAction
      tooltip={label}
      icon={<IconTrash size={iconSize.inline} />}
      color="red"
      title={title ?? `Delete ${capital(thing)}`}
      message={message ?? `Are you sure you want to delete this ${thing.toLowerCase()}?`}
      confirmLabel="Delete"
      danger
      run={onDelete}
      successText={successText}
      onDone={onDone}
    />
  );
}
