// The newest newsletter story, and the whole list in a dialog.
import { useState } from 'react';
import { Anchor, Button, Group, Paper, Stack, Text } from '@mantine/core';
import { Dialog } from '@/ui';
import { IconExternalLink, IconNews, iconSize } from '@/ui/icons';
import { openWebAddress } from '@/features/placement/links';
import { useNews, type Story } from '@/features/placement/queries';
import { webAddress } from '@/features/placement/records';
import { counted } from '@/lib/counted';

const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
export const shortDate = (t: number | null) => {
  if (t === null) return '';
  const d = new Date(t);
  return `${d.getDate()} ${months[d.getMonth()]} ${d.getFullYear()}`;
};

function StoryLine({ story }: { story: Story }) {
  const link = webAddress(story.link);
  const byline = [shortDate(story.date), story.source].filter(Boolean).join(' · ');
  return (
    <Stack gap={2} className="news-story">
      {link ? (
        <Anchor
          href={link}
          fw={600}
          onClick={(e) => {
            e.preventDefault();
            void openWebAddress(link);
          }}
        >
          {story.title} <IconExternalLink size={12} aria-hidden="true" />
        </Anchor>
      ) : (
        <Text fw={600}>{story.title}</Text>
      )}
      {byline ? (
        <Text size="xs" c="dimmed">
          {byline}
        </Text>
      ) : null}
    </Stack>
  );
}

export function JobNews() {
  const news = useNews();
  const [open, setOpen] = useState(false);
  const stories = news.data ?? [];
  if (!stories.length) return null;
  return (
    <Paper withBorder p="sm" radius="md" className="job-news" aria-label="Job news" component="section">
      <Group justify="space-between" wrap="nowrap" gap="sm">
        <Group gap="sm" wrap="nowrap" style={{ minWidth: 0 }}>
          <IconNews size={iconSize.header} aria-hidden="true" />
          <Text fw={600} size="sm">
            Job news
          </Text>
          <StoryLine story={stories[0]} />
        </Group>
        <Button variant="subtle" size="xs" onClick={() => setOpen(true)}>
          All news
        </Button>
      </Group>
      <Dialog opened={open} onClose={() => setOpen(false)} title="Job news">
        <Stack gap="sm">
          <Text size="sm" c="dimmed">
            {`${counted(stories.length, 'story', 'stories')}, newest first`}
          </Text>
          {stories.map((s) => (
            <StoryLine key={s.id} story={s} />
          ))}
        </Stack>
      </Dialog>
    </Paper>
  );
}
