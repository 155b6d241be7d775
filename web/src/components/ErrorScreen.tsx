import type { ReactNode } from 'react';
import { Button, Stack, Text, Title } from '@mantine/core';
import { IconHome, iconSize } from '@/ui/icons';
import HomeLink from './HomeLink';

/**
 * The picture, words and home link shared by the error pages and the error boundary; `landmark`:
 * it is the window's main content itself (the boundary stands in for the whole frame).
 */
export default function ErrorScreen({ image, heading, text, homeLabel, landmark = false }: { image: string; heading?: ReactNode; text: ReactNode; homeLabel: string; landmark?: boolean }) {
  const Box = landmark ? 'main' : 'div';
  return (
    <Box className="error-page">
      <Stack align="center" gap="md" maw={520} px="md" ta="center">
        <img src={image} alt="" className="error-image" />
        {heading ? <Title order={1} fz="h2">{heading}</Title> : null}
        <Text size="lg" c="dimmed">
          {text}
        </Text>
        <Button component={HomeLink} leftSection={<IconHome size={iconSize.inline} />}>
          {homeLabel}
        </Button>
      </Stack>
    </Box>
  );
}
