// "Allow re-attempt" / "Remove extra attempt" for one student, each after its question. The page
// lets only one such action run at a time and loads its lists again afterwards.
import { useState } from 'react';
import { Button } from '@mantine/core';
import { ConfirmDialog } from '@/ui';
import { useToast } from '@/components/Toast';
import { sendWrite, waitingText } from '@/features/staff/kit/writes';
import { regradeErrorText } from '@/features/staff/online-tests/regrade';
import type { ServerId } from '@/features/online-tests/serverId';
import { grantExtraAttempt, grantReport, removalReport, removeExtraAttempt, type AttemptRow } from '@/features/staff/online-tests/results/results';

export interface ActionReport {
  heading: string;
  lines: string[];
  tone: 'success' | 'neutral' | 'danger';
}

export interface ExtraAttemptActionProps {
  testId: ServerId;
  row: AttemptRow;
  /** The student still holds an unused extra attempt. */
  holds: boolean;
  disabled: boolean;
  onBusy: (busy: boolean) => void;
  onReport: (report: ActionReport) => void;
}

export function ExtraAttemptAction({ testId, row, holds, disabled, onBusy, onReport }: ExtraAttemptActionProps) {
  const { showToast } = useToast();
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const name = row.name || `Student ${row.userId}`;

  const confirm = async () => {
    setBusy(true);
    onBusy(true);
    try {
      if (holds) {
        const out = await sendWrite(() => removeExtraAttempt(testId, row.userServerId));
        if (out.status === 'queued') showToast('warning', waitingText);
        else {
          const r = removalReport(out.data.data, name);
          onReport({ heading: r.heading, lines: [r.line], tone: r.heading === 'No change' ? 'neutral' : 'success' });
        }
      } else {
        const out = await sendWrite(() => grantExtraAttempt(testId, row.userServerId));
        if (out.status === 'queued') showToast('warning', waitingText);
        else {
          const r = grantReport(out.data.data, new Map([[row.userId, name]]));
          onReport({ ...r, tone: r.heading === 'No change' ? 'neutral' : 'success' });
        }
      }
    } catch (e) {
      onReport({ heading: holds ? 'Could not remove the extra attempt' : 'Could not allow a re-attempt', lines: [regradeErrorText(e)], tone: 'danger' });
    } finally {
      setBusy(false);
      onBusy(false);
      setAsking(false);
    }
  };

  return (
    <>
      <Button size="xs" variant="subtle" disabled={disabled} aria-label={`${holds ? 'Remove extra attempt' : 'Allow re-attempt'} for ${name}`} onClick={() => setAsking(true)}>
        {holds ? 'Remove extra attempt' : 'Allow re-attempt'}
      </Button>
      <ConfirmDialog
        opened={asking}
        title={holds ? 'Remove the extra attempt?' : 'Allow a re-attempt?'}
        message={
          holds
            ? `${name} will no longer have the extra attempt (an attempt already started is not affected).`
            : [`${name} can start this test one more time. Earlier attempts and marks stay as they are.`, 'While the new attempt is in progress, the roster shows that attempt.']
        }
        confirmLabel={holds ? 'Remove extra attempt' : 'Allow re-attempt'}
        danger={holds}
        busy={busy}
        onConfirm={() => void confirm()}
        onCancel={() => setAsking(false)}
      />
    </>
  );
}
