// A kept draft typed over another code than the one stored now: the learner chooses, nothing is
// replaced on its own.
import { Alert, Button, Group, Text } from '@mantine/core';

export const staleDraftText = 'The code saved for this language changed after these edits began. Your edits are shown.';

export function StaleDraftNotice({ onKeep, onUseSaved }: { onKeep(): void; onUseSaved(): void }) {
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
