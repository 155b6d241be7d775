// A kept draft typed over another code than the one stored now: the learner chooses, nothing is
// replaced on its own.
import { Alert, Button, Group, Text } from '@mantine/core';
import type { CodeCopy } from './codeCopy';

export const staleDraftText = 'The code saved for this language changed after these edits began. Your edits are shown.';

/** `onCode` gets the saved code when the learner takes it; `onClose` follows either choice. */
export function StaleDraftNotice({ copy, onCode, onClose }: { copy: CodeCopy; onCode(code: string): void; onClose(): void }) {
  const onKeep = () => {
    copy.keepDraft();
    onClose();
  };
  const onUseSaved = () => {
    onCode(copy.discard());
    onClose();
  };
  return (
    <Alert color="yellow" variant="light" mb="xs" className="stale-draft" role="status">
      <Text size="sm">{staleDraftText}</Text>
      <Group gap="xs" mt="xs">
        <Button size="compact-sm" variant="default" onClick={onKeep}>
          Keep my edits
        </Button>
        <Button size="compact-sm" variant="subtle" onClick={onUseSaved}>
          Use the saved code
        </Button>
      </Group>
    </Alert>
  );
}
