import { useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { Anchor, Button, Group, Progress, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, usePageTitle, type Tone } from '@/ui';
import { IconLock, IconRoute, iconSize } from '@/ui/icons';
import {
  chainOrder,
  chooseStage,
  isComplete,
  percentDone,
  plural,
  problemsToUnlock,
  replyErrorText,
  stageBadge,
  stageSubtitle,
  useRoadmapDetail,
  useRoadmaps,
  type PlaylistQuestion,
  type Roadmap,
  type StageBadge,
} from '@/features/practice';
import { problemHref, topicStatus } from './links';

const badgeTone: Record<StageBadge, Tone> = { COMPLETED: 'success', 'MUST FINISH': 'danger', RECOMMENDED: 'info', OPTIONAL: 'neutral' };

export default function DsaOverviewPage() {
  usePageTitle('DSA Practice · Tamsket', { exact: true });
  const roadmaps = useRoadmaps();
  const ordered = useMemo(() => chainOrder(roadmaps.data ?? []), [roadmaps.data]);
  const [picked, setPicked] = useState<string | null>(null);
  const stage = ordered.find((r) => String(r.roadmap_id) === picked && !r.locked) ?? chooseStage(ordered);

  let body;
  if (roadmaps.isLoading) body = <LoadingState label="Loading DSA Practice curriculum…" />;
  else if (roadmaps.isError)
    body = <ErrorState title="Could not load DSA Roadmaps" message={replyErrorText(roadmaps.error)} onRetry={() => roadmaps.refetch()} retrying={roadmaps.isFetching} />;
  else if (!stage) body = <EmptyState icon={<IconRoute size={iconSize.state} stroke={1.5} />} title="No roadmaps yet" />;
  else
    body = (
      <Stack gap="lg">
        <StagePicker ordered={ordered} current={stage} onPick={(r) => setPicked(String(r.roadmap_id))} />
        <StageHeadline stage={stage} />
        <UpNext stage={stage} />
        {ordered.map((r, i) => (
          <RoadmapSection key={String(r.roadmap_id)} roadmap={r} index={i} previous={ordered[i - 1] ?? null} all={ordered} />
        ))}
      </Stack>
    );

  return (
    <section className="dsa-page">
      <PageHeader title="DSA Practice" />
      {body}
    </section>
  );
}

function StagePicker({ ordered, current, onPick }: { ordered: Roadmap[]; current: Roadmap; onPick: (r: Roadmap) => void }) {
  return (
    <Group gap="xs" role="group" aria-label="Stages">
      {ordered.map((r) => (
        <Button
          key={String(r.roadmap_id)}
          variant={r === current ? 'filled' : 'default'}
          disabled={r.locked}
          aria-pressed={r === current}
          leftSection={r.locked ? <IconLock size={iconSize.inline} /> : undefined}
          onClick={() => onPick(r)}
        >
          {r.name}
          {r.locked ? <Text span size="xs" ms={6}>Locked</Text> : null}
        </Button>
      ))}
    </Group>
  );
}

function StageHeadline({ stage }: { stage: Roadmap }) {
  const { solved, total } = stage.progress;
  const p = percentDone(solved, total);
  return (
    <SectionCard>
      <Stack gap="xs">
        <Title order={2}>{`${stage.name} is ${p}% done`}</Title>
        <Text c="dimmed">{stageSubtitle(stage)}</Text>
        <Progress value={p} aria-label={`${stage.name} progress`} />
        <Text size="sm">{`${solved} of ${total} solved`}</Text>
      </Stack>
    </SectionCard>
  );
}

function UpNext({ stage }: { stage: Roadmap }) {
  const detail = useRoadmapDetail(stage.roadmap_id);
  const next = detail.data?.next ?? [];
  const playlistId = detail.data?.current_playlist?.playlist_id ?? null;
  let content;
  if (detail.isLoading) content = <Text c="dimmed">Loading upcoming problems…</Text>;
  else if (next.length > 0)
    content = (
      <Stack gap={6}>
        {next.map((q) => (
          <QuestionLink key={String(q.question_id)} q={q} playlistId={q.playlist_id ?? playlistId} />
        ))}
      </Stack>
    );
  else if (isComplete(stage))
    content = (
      <EmptyState title="Stage Completed!" message={`You have completed all available problems in ${stage.name}. Select another stage to keep practicing.`} />
    );
  else
    content = (
      <Text c="dimmed">{stage.locked || stage.progress.total === 0 ? 'Select any topic card below to start practicing.' : 'No pending problems in this track'}</Text>
    );
  return (
    <SectionCard title="Up Next">
      <Text fw={600} mb="xs">{detail.data?.current_playlist?.name ?? 'Practice Queue'}</Text>
      {content}
    </SectionCard>
  );
}

function QuestionLink({ q, playlistId }: { q: PlaylistQuestion; playlistId: PlaylistQuestion['playlist_id'] }) {
  return (
    <Group justify="space-between" wrap="nowrap">
      <Anchor component={Link} href={problemHref(q.question_id, playlistId)}>
        {q.name}
      </Anchor>
      <StatusBadge tone={q.difficulty === 'HARD' ? 'danger' : q.difficulty === 'MEDIUM' ? 'warning' : 'success'}>{q.difficulty}</StatusBadge>
    </Group>
  );
}

function RoadmapSection({ roadmap, index, previous, all }: { roadmap: Roadmap; index: number; previous: Roadmap | null; all: Roadmap[] }) {
  const detail = useRoadmapDetail(roadmap.roadmap_id);
  const playlists = detail.data?.playlists ?? [];
  const problems = playlists.reduce((n, p) => n + p.total, 0) || roadmap.progress.total;
  const badge = stageBadge(roadmap, index);
  const prereq = all.find((r) => r.roadmap_id !== null && String(r.roadmap_id) === String(roadmap.prereq_roadmap_id)) ?? previous;
  const needed = roadmap.locked ? problemsToUnlock(roadmap, roadmap.prereq_progress ?? prereq?.progress ?? { total: 0, solved: 0 }) : 0;
  const line = `${playlists.length} topics · ${problems} problems${roadmap.locked && previous ? ` · opens after ${previous.name}` : ''}`;
  return (
    <SectionCard
      title={roadmap.name}
      actions={
        <Group gap="xs">
          {roadmap.locked ? <StatusBadge tone="neutral">Locked</StatusBadge> : null}
          <StatusBadge tone={badgeTone[badge]}>{badge}</StatusBadge>
        </Group>
      }
    >
      <Stack gap="sm" data-roadmap={String(roadmap.roadmap_id)}>
        <Text size="sm" c="dimmed">{line}</Text>
        {roadmap.locked && needed > 0 ? (
          <Text size="sm">{`Solve ${needed} more ${plural(needed, 'problem', 'problems')} in ${prereq?.name ?? 'the previous stage'} to open this stage.`}</Text>
        ) : null}
        {detail.isError ? <Text size="sm" c="red">{replyErrorText(detail.error)}</Text> : null}
        <SimpleGrid cols={{ base: 1, sm: 2, lg: 3 }}>
          {playlists.map((p) => (
            <Anchor key={String(p.playlist_id)} component={Link} href={`/dsa/card?id=${encodeURIComponent(String(p.playlist_id))}`} underline="never">
              <SectionCard>
                <Text fw={600}>{p.name}</Text>
                <Text size="sm" c="dimmed">{`${p.solved} / ${p.total}`}</Text>
                <Text size="sm">{topicStatus(p.solved, p.total)}</Text>
              </SectionCard>
            </Anchor>
          ))}
        </SimpleGrid>
      </Stack>
    </SectionCard>
  );
}
