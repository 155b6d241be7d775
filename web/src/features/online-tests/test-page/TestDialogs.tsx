// The dialogs of the test page; every text in them is React text, never markup.
import { Button, List, Stack, Text } from '@mantine/core';
import { ConfirmDialog, Dialog, LoadingState } from '@/ui';
import { unreadableSavedText } from '../submissions';

const fixed = { withCloseButton: false, closeOnEscape: false, closeOnClickOutside: false, centered: true } as const;
const ignore = () => {};

export function FullScreenPrompt({ opened, onOk }: { opened: boolean; onOk: () => void }) {
  return (
    <Dialog opened={opened} onClose={ignore} title="Full Screen" {...fixed} actions={<Button onClick={onOk}>OK</Button>}>
      <Text size="sm">The page is going full screen</Text>
    </Dialog>
  );
}

export function IntegrityWarning({ message, onClose }: { message: string | null; onClose: () => void }) {
  return (
    <Dialog
      opened={message !== null}
      onClose={ignore}
      title="Test Integrity Warning!"
      {...fixed}
      role="alertdialog"
      actions={
        <Button color="red" onClick={onClose}>
          Yes, I Understood
        </Button>
      }
    >
      <Text size="sm">{message}</Text>
    </Dialog>
  );
}

export function ExitFullScreenDialog({ opened, onContinue, onFinish }: { opened: boolean; onContinue: () => void; onFinish: () => void }) {
  return (
    <Dialog
      opened={opened}
      onClose={ignore}
      title="Exit Full Screen"
      {...fixed}
      actions={
        <>
          <Button variant="default" onClick={onFinish}>
            Finish Test
          </Button>
          <Button onClick={onContinue}>Continue Test</Button>
        </>
      }
    >
      <Text size="sm">Do you want to continue the test or finish?</Text>
    </Dialog>
  );
}

export interface FinishCounts {
  total: number;
  visited: number;
  answered: number;
}

export function FinishConfirm({ opened, counts, onConfirm, onCancel }: { opened: boolean; counts: FinishCounts; onConfirm: () => void; onCancel: () => void }) {
  return (
    <ConfirmDialog
      opened={opened}
      title="Finish Test"
      message={[
        'Are you sure you want to submit your test?',
        `Total Questions: ${counts.total}`,
        `Questions Visited: ${counts.visited}`,
        `Questions Answered: ${counts.answered}`,
        `Questions Unanswered: ${counts.total - counts.answered}`,
      ]}
      confirmLabel="Yes, Submit"
      cancelLabel="Cancel"
      onConfirm={onConfirm}
      onCancel={onCancel}
    />
  );
}

export function SubmittingDialog({ opened, timeUp }: { opened: boolean; timeUp: boolean }) {
  return (
    <Dialog opened={opened} onClose={ignore} title={timeUp ? "Time's Up!" : 'Submitting Test'} {...fixed}>
      <LoadingState label="Please wait while we submit your test" />
    </Dialog>
  );
}

export function SubmittedDialog({ opened, timeUp, onOkay }: { opened: boolean; timeUp: boolean; onOkay: () => void }) {
  return (
    <Dialog
      opened={opened}
      onClose={ignore}
      title={timeUp ? "Time's Up! Test Submitted" : 'Test Submitted!'}
      {...fixed}
      actions={<Button onClick={onOkay}>Okay</Button>}
    >
      <Text size="sm">Your test was saved on this computer. It will be synchronised when you are online.</Text>
    </Dialog>
  );
}

export interface FailureDetails {
  title: string;
  testId: string;
  attemptId: string;
}

export function SubmissionFailed({
  opened, details, busy, damaged = false, onTryAgain, onBack,
}: {
  opened: boolean;
  /** The saved submissions cannot be read: trying again will not help until they are mended. */
  damaged?: boolean;
  /** Shown for the learner to note down when the test was submitted automatically. */
  details: FailureDetails | null;
  busy: boolean;
  onTryAgain: () => void;
  /** Offered only when the learner may go on with the test. */
  onBack: (() => void) | null;
}) {
  return (
    <Dialog
      opened={opened}
      onClose={ignore}
      title="Submission Failed"
      {...fixed}
      role="alertdialog"
      actions={
        <>
          {onBack ? (
            <Button variant="default" onClick={onBack} disabled={busy}>
              Back to test
            </Button>
          ) : null}
          <Button color="red" onClick={onTryAgain} loading={busy}>
            Try again
          </Button>
        </>
      }
    >
      <Stack gap="xs">
        <Text size="sm">We couldn&apos;t save your test on this computer.</Text>
        {damaged ? (
          <Text size="sm" fw={600}>
            {unreadableSavedText}
          </Text>
        ) : (
          <Text size="sm" fw={600}>
            Do not close the app: press &quot;Try again&quot;.
          </Text>
        )}
        {details ? (
          <>
            <Text size="sm">Please note down:</Text>
            <List size="sm" className="submission-failed-details">
              <List.Item>Test: {details.title}</List.Item>
              <List.Item>Test id: {details.testId}</List.Item>
              <List.Item>Attempt id: {details.attemptId}</List.Item>
            </List>
          </>
        ) : null}
      </Stack>
    </Dialog>
  );
}
