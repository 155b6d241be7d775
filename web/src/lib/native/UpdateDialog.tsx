// The update offer's window: versions, notes, progress of the download and install.
import { Button, CloseButton, Group, Loader, Paper, Progress, ScrollArea, Stack, Text, Title } from '@mantine/core';
import { IconCloudDownload, iconSize } from '@/ui/icons';
import type { Update } from './updater';

export interface UpdateDialogProps {
  update: Update;
  phase: 'offered' | 'downloading' | 'installing';
  progress: number;
  onDismiss: () => void;
  onInstall: () => void;
}

export default function UpdateDialog({ update, phase, progress, onDismiss, onInstall }: UpdateDialogProps) {
  const working = phase === 'downloading' || phase === 'installing';
  // data-toasts-avoid: toasts are placed where they leave the dialog's text readable
  return (
    <Paper className="update-checker" data-toasts-avoid="" role="dialog" aria-label="Update Available" withBorder shadow="lg" radius="md" p="md" w={340}>
      <Group justify="space-between" wrap="nowrap" mb="xs">
        <Group gap="xs" wrap="nowrap">
          <IconCloudDownload size={iconSize.nav} aria-hidden="true" />
          <Title order={3} fz="md">
            Update Available
          </Title>
        </Group>
        {!working && <CloseButton aria-label="Close" onClick={onDismiss} />}
      </Group>
      <Stack gap={6}>
        <Text size="sm">
          <strong>New Version:</strong> {update.version}
        </Text>
        <Text size="sm" c="dimmed">
          <strong>Current:</strong> {update.currentVersion}
        </Text>
        {update.body ? (
          <div>
            <Text size="sm" fw={700}>
              What&apos;s New:
            </Text>
            <ScrollArea.Autosize mah={160}>
              <pre className="update-notes">{update.body}</pre>
            </ScrollArea.Autosize>
          </div>
        ) : null}
        {phase === 'downloading' && (
          <div className="update-checker__progress">
            <Group justify="space-between" mb={4}>
              <Text size="sm">Downloading...</Text>
              <Text size="sm" data-testid="update-progress">{`${progress}%`}</Text>
            </Group>
            <Progress value={progress} aria-label="Downloading..." radius="xl" />
          </div>
        )}
        {phase === 'installing' && (
          <Group gap="xs">
            <Loader size="xs" />
            <Text size="sm">Installing update...</Text>
          </Group>
        )}
        {!working && (
          <Group justify="flex-end" gap="sm" mt="xs">
            <Button variant="default" onClick={onDismiss}>
              Later
            </Button>
            <Button onClick={onInstall}>Update Now</Button>
          </Group>
        )}
      </Stack>
    </Paper>
  );
}
