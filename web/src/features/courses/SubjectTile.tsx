// One subject of the subject list: picture, lessons done and the way in.
import Link from '@/components/AppLink';
import { Button, Card, Image, Stack, Text } from '@mantine/core';
import { ProgressBar, StatusBadge } from '@/ui';
import { fallbackThumbnail, safeThumbnail, tileProgress, type SubjectTile as Tile } from '@/features/courses/records';

export function SubjectTile({ tile, href, explore = false }: { tile: Tile; href: string; explore?: boolean }) {
  const total = Number(tile.leaf_count) || 0;
  const done = Number(tile.completed_leaf_count) || 0;
  const percent = tileProgress(done, total);
  const uploading = !explore && total <= 0;
  const body = (
    <Stack gap="xs">
      <Card.Section>
        <Image src={safeThumbnail(tile.thumbnail)} fallbackSrc={fallbackThumbnail} alt="" h={140} fit="cover" />
      </Card.Section>
      <Text fw={600} lineClamp={2} className="subject-name">
        {String(tile.name ?? '')}
      </Text>
      {explore ? null : uploading ? (
        <StatusBadge tone="warning">Course upload in progress</StatusBadge>
      ) : (
        <>
          <ProgressBar value={percent} label={`${done}/${total} lessons`} tone={percent >= 100 ? 'success' : 'info'} />
          <Button component="span" variant="light" size="xs" fullWidth>
            {done > 0 ? 'Continue' : 'Start learning'}
          </Button>
        </>
      )}
    </Stack>
  );
  if (uploading) {
    return (
      <Card className="subject-tile" data-subject={tile.sub_category_id} aria-disabled="true">
        {body}
      </Card>
    );
  }
  return (
    <Card component={Link} href={href} className="subject-tile" data-subject={tile.sub_category_id} data-complete={percent >= 100 ? 'true' : undefined}>
      {body}
    </Card>
  );
}
