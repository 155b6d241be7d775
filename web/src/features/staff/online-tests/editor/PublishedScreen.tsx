// Shown once a test is published: what happened and where to go next.
import { useState } from 'react';
import { Button, Center, Group, Stack, Text, Title } from '@mantine/core';
import { SectionCard } from '@/ui';
import { IconCircleCheck, IconShare, iconSize } from '@/ui/icons';
import { ShareDialog } from './ShareDialog';

export function PublishedScreen({ testId, title }: { testId: string; title: string }) {
  const [sharing, setSharing] = useState(false);
  return (
    <Center h="100vh" p="md">
      <SectionCard withBorder maw={520} w="100%">
        <Stack align="center" gap="md" py="lg">
          <IconCircleCheck size={iconSize.state} color="var(--mantine-color-green-6)" />
          <Title order={2} ta="center">
            Test published successfully
          </Title>
          <Text c="dimmed">Your Test has been made live.</Text>
          <Group>
            {/* the reload shows the live test, read-only */}
            <Button variant="default" onClick={() => window.location.reload()}>
              View Test Details
            </Button>
            <Button leftSection={<IconShare size={iconSize.inline} />} onClick={() => setSharing(true)}>
              Share Test Link
            </Button>
          </Group>
        </Stack>
      </SectionCard>
      <ShareDialog opened={sharing} onClose={() => setSharing(false)} testId={testId} title={title} />
    </Center>
  );
}
