// The regrade of one attempt or a whole test: the dry run, its preview, and only after the
// user's confirmation the real run. Closing the dialog or leaving the page stops following the
// job (the job itself goes on on the server).
import { useEffect, useRef, useState } from 'react';
import { Alert, Button, List, Stack, Text } from '@mantine/core';
import { Dialog, ProgressBar } from '@/ui';
import { useToast } from '@/components/Toast';
import { onlineOnly } from '@/features/staff/kit/writes';
import {
  checkedText, confirmLabel, countsLine, endCountsLine, papersToRegrade, previewNote, regradeTexts, runRegrade,
  type Progress, type RegradeClient, type RegradeOutcome, type RegradeSummary, type RegradeTarget,
} from '@/features/staff/online-tests/regrade';

type Step =
  | { at: 'checking' | 'running'; progress: Progress | null }
  | { at: 'preview'; summary: RegradeSummary }
  | { at: 'ended'; real: boolean; outcome: Exclude<RegradeOutcome, { state: 'cancelled' }> };

export interface RegradeDialogProps {
  target: RegradeTarget | null;
  client: RegradeClient;
  onClose: () => void;
  /** After a real run that changed anything: the result lists are loaded again. */
  onRegraded: () => void;
}

function ProgressLine({ progress }: { progress: Progress | null }) {
  if (!progress || !(progress.total > 0)) return <ProgressBar value={0} label={regradeTexts.checkingNote} />;
  return <ProgressBar value={Math.min(100, (100 * progress.checked) / progress.total)} label={checkedText(progress.checked, progress.total)} />;
}

export function RegradeDialog({ target, client, onClose, onRegraded }: RegradeDialogProps) {
  const { showToast } = useToast();
  const [step, setStep] = useState<Step | null>(null);
  const [unreachable, setUnreachable] = useState(false);
  const controller = useRef<AbortController | null>(null);

  const go = async (t: RegradeTarget, dryRun: boolean) => {
    controller.current?.abort();
    const c = new AbortController();
    controller.current = c;
    setStep({ at: dryRun ? 'checking' : 'running', progress: null });
    setUnreachable(false);
    const outcome = await runRegrade({
      target: t, dryRun, client, signal: c.signal,
      onProgress: (progress) => !c.signal.aborted && setStep({ at: dryRun ? 'checking' : 'running', progress }),
      onUnreachable: (on) => !c.signal.aborted && setUnreachable(on),
    });
    if (c.signal.aborted || outcome.state === 'cancelled') return;
    setUnreachable(false);
    if (!dryRun) onRegraded();
    if (dryRun && outcome.state === 'finished') setStep({ at: 'preview', summary: outcome.summary });
    else setStep({ at: 'ended', real: !dryRun, outcome });
  };

  useEffect(() => {
    if (!target) return;
    let started = false;
    const dryRun = async () => {
      started = true;
      await go(target, true);
    };
    // offline nothing starts and the dialog closes with the kit's notice
    void onlineOnly(dryRun, showToast).then(() => !started && onClose());
    return () => {
      controller.current?.abort();
      controller.current = null;
      setStep(null);
    };
    // a new target starts a new dry run
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [target?.testId, target?.attemptId]);

  const close = () => {
    controller.current?.abort();
    onClose();
  };

  let title: string = regradeTexts.checking;
  let body = null;
  let actions = (
    <Button variant="default" onClick={close}>
      Close
    </Button>
  );
  if (step?.at === 'checking' || step?.at === 'running') {
    title = step.at === 'checking' ? regradeTexts.checking : 'Regrading';
    body = (
      <Stack gap="sm" aria-live="polite">
        <Text size="sm">{regradeTexts.checkingNote}</Text>
        <ProgressLine progress={step.progress} />
        {unreachable ? (
          <Alert color="yellow" p="xs">
            {regradeTexts.unreachable}
          </Alert>
        ) : null}
      </Stack>
    );
  } else if (step?.at === 'preview') {
    const s = step.summary;
    title = 'Regrade preview';
    body = (
      <Stack gap="sm">
        <Text size="sm" fw={600} className="regrade-counts">
          {countsLine(s)}
        </Text>
        {s.changes.length ? (
          <List size="sm" spacing={2} aria-label="Mark changes">
            {s.changes.map((c, i) => (
              <List.Item key={`${c.name}-${i}`}>{`${c.name}: ${c.before} → ${c.after}`}</List.Item>
            ))}
          </List>
        ) : null}
        <Text size="sm">{previewNote(s)}</Text>
      </Stack>
    );
    actions = (
      <>
        <Button variant="default" onClick={close}>
          {papersToRegrade(s) > 0 ? 'Cancel' : 'Close'}
        </Button>
        {papersToRegrade(s) > 0 ? <Button onClick={() => target && void onlineOnly(() => go(target, false), showToast)}>{confirmLabel(s)}</Button> : null}
      </>
    );
  } else if (step?.at === 'ended') {
    const o = step.outcome;
    title = o.state === 'finished' ? 'Regrade finished' : 'Regrade stopped';
    body = (
      <Stack gap="sm">
        {o.state !== 'failed' ? <Text size="sm">{endCountsLine(o.summary)}</Text> : null}
        {o.state !== 'finished' ? (
          <Alert color="red" role="alert">
            {o.reason}
          </Alert>
        ) : null}
        {o.state !== 'finished' && step.real ? <Text size="sm">{regradeTexts.earlyStop}</Text> : null}
      </Stack>
    );
  }

  return (
    <Dialog opened={target !== null} onClose={close} title={title} actions={actions} closeOnClickOutside={false}>
      {body}
    </Dialog>
  );
}
