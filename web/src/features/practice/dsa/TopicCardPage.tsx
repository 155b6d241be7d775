import { useMemo } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { Anchor, Group, RingProgress, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { IconArrowLeft, IconPlaylist, iconSize } from '@/ui/icons';
import { isNotFound, percentDone, replyErrorText, usePlaylist, type PlaylistDetail, type PlaylistQuestion } from '@/features/practice';
import { problemHref } from './links';

interface Group_ {
  key: string;
  name: string;
  questions: PlaylistQuestion[];
}

/** Questions by section in the sections' order; those of no known section go to "Ungrouped". */
export function groupBySection(detail: PlaylistDetail): Group_[] {
  const groups: Group_[] = detail.sections.map((s) => ({ key: String(s.section_id), name: s.name, questions: [] }));
  const ungrouped: Group_ = { key: 'ungrouped', name: 'Ungrouped', questions: [] };
  for (const q of detail.questions) {
    const g = groups.find((s) => q.section_id !== null && s.key === String(q.section_id));
    (g ?? ungrouped).questions.push(q);
  }
  return ungrouped.questions.length ? [...groups, ungrouped] : groups;
}

const chipLabel = (q: PlaylistQuestion, started: boolean) => (q.solved ? 'Solved' : started ? 'Practice' : 'Not started');

export default function TopicCardPage() {
  const { query, isReady } = useRouter();
  const id = isReady && typeof query.id === 'string' ? query.id : null;
  const playlist = usePlaylist(id);
  const detail = playlist.data;
  usePageTitle(detail?.playlist.name || 'DSA Practice');
  const groups = useMemo(() => (detail ? groupBySection(detail) : []), [detail]);

  let body;
  if (!isReady || (id && playlist.isLoading)) body = <LoadingState />;
  else if (!id || (playlist.isError && isNotFound(playlist.error)))
    body = (
      <EmptyState
        icon={<IconPlaylist size={iconSize.state} stroke={1.5} />}
        title="Topic playlist not found"
        message="The requested topic card does not exist or has not been assigned yet."
      />
    );
  else if (playlist.isError || !detail)
    body = <ErrorState title="Could not load this topic card" message={replyErrorText(playlist.error)} onRetry={() => playlist.refetch()} retrying={playlist.isFetching} />;
  else {
    const { solved, total } = detail.progress;
    const playlistId = detail.playlist.playlist_id ?? id;
    body = (
      <Stack gap="lg">
        <SectionCard>
          <Group gap="lg">
            <RingProgress size={96} thickness={9} sections={[{ value: percentDone(solved, total), color: 'teal' }]} label={<Text ta="center" size="sm">{`${percentDone(solved, total)}%`}</Text>} />
            <Stack gap={4}>
              <Text fw={600}>{`${solved} solved`}</Text>
              {detail.playlist.description ? <Text c="dimmed">{detail.playlist.description}</Text> : null}
            </Stack>
          </Group>
        </SectionCard>
        {groups.map((g) => (
          <SectionCard key={g.key} title={g.name}>
            <Group gap="xs">
              {g.questions.map((q, i) => (
                <Anchor key={String(q.question_id)} component={Link} href={problemHref(q.question_id, q.playlist_id ?? playlistId)} underline="never">
                  <Group gap={6} className="dsa-chip" wrap="nowrap">
                    <Text size="sm">{q.name}</Text>
                    <StatusBadge tone={q.solved ? 'success' : 'neutral'}>{chipLabel(q, i === g.questions.findIndex((x) => !x.solved))}</StatusBadge>
                  </Group>
                </Anchor>
              ))}
            </Group>
          </SectionCard>
        ))}
      </Stack>
    );
  }

  return (
    <section className="dsa-card-page">
      <PageHeader
        title={detail?.playlist.name || 'Topic Card'}
        actions={
          <Anchor component={Link} href="/dsa">
            <Group gap={4}><IconArrowLeft size={iconSize.inline} />DSA Practice</Group>
          </Anchor>
        }
      />
      {body}
    </section>
  );
}
