// The frame of both lab viewers: a back button, the lab's name and the page's body below.
import type { ReactNode } from 'react';
import { useRouter } from 'next/router';
import { ActionIcon, Group, Stack, Text } from '@mantine/core';
import { usePageTitle } from '@/ui';
import { IconArrowLeft, iconSize } from '@/ui/icons';

export function ViewerShell({ name, children }: { name?: string | null; children: ReactNode }) {
  const router = useRouter();
  const title = name || 'Virtual Lab';
  usePageTitle(title);
  return (
    <Stack gap={0} h="100vh" className="lab-viewer">
      <Group gap="sm" px="md" py="xs" wrap="nowrap" style={{ borderBottom: '1px solid var(--mantine-color-default-border)' }}>
        <ActionIcon variant="subtle" color="gray" onClick={() => router.back()} aria-label="Go Back" title="Go Back">
          <IconArrowLeft size={iconSize.nav} />
        </ActionIcon>
        <Text fw={600} component="h1" m={0} fz="md" className="lab-viewer-name">
          {title}
        </Text>
      </Group>
      <div style={{ flex: 1, minHeight: 0 }}>{children}</div>
    </Stack>
  );
}
