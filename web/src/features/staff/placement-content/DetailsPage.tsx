import { useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Button, Group, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, usePageTitle } from '@/ui';
import { IconArrowLeft, IconPencil, IconPlus } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';
import {
  deleteAttachment, deleteRound, deleteSub, deleteTopic, fetchAttachments, fetchRounds, fetchTopics, roundsKey, type Round, type Topic,
} from '@/features/staff/placement-content/catalogue';
import { DeleteAction } from '../rowActions';
import { AttachmentDialog, RoundDialog, SubDialog, TopicDialog } from './DetailsDialogs';
import { companyPaths } from './paths';
import { useEntryParam } from './useEntryParam';
import { NoEntryChosen } from './EntryShell';

function TopicTests({ topic, onAdd }: { topic: Topic; onAdd: () => void }) {
  const tests = useQuery({ queryKey: ['staff', 'company', 'attachments', topic.id], queryFn: () => fetchAttachments(topic.id) });
  return (
    <Stack gap={4} ps="md">
      {(tests.data ?? []).map((a) => (
        <Group key={a.id} justify="space-between" wrap="nowrap">
          <Group gap="xs">
            <Text size="sm">{a.name}</Text>
            {a.tag ? <StatusBadge tone="neutral">{a.tag}</StatusBadge> : null}
            {a.difficulty ? <StatusBadge tone="info">{a.difficulty}</StatusBadge> : null}
          </Group>
          <DeleteAction thing="test" successText="Test deleted successfully" onDelete={() => deleteAttachment(a.id, topic.id)} onDone={() => void tests.refetch()} />
        </Group>
      ))}
      <Group>
        <Button size="xs" variant="subtle" leftSection={<IconPlus size={14} />} onClick={onAdd}>
          {`Add Test to ${topic.name}`}
        </Button>
      </Group>
    </Stack>
  );
}

function RoundCard({ companyId, round, onEdit, onChanged }: { companyId: string; round: Round; onEdit: () => void; onChanged: () => void }) {
  const topics = useQuery({ queryKey: ['staff', 'company', 'topics', round.id], queryFn: () => fetchTopics(round.id) });
  const [subOpen, setSubOpen] = useState(false);
  const [topicOpen, setTopicOpen] = useState(false);
  const [testFor, setTestFor] = useState<Topic | null>(null);
  const refresh = () => {
    void topics.refetch();
    onChanged();
  };
  const list = topics.data ?? [];
  const topicRow = (t: Topic) => (
    <Stack key={t.id} gap={2}>
      <Group justify="space-between" wrap="nowrap">
        <Group gap="xs">
          <Text size="sm" fw={500}>{t.name}</Text>
          <StatusBadge tone="neutral">{t.roundType || '—'}</StatusBadge>
        </Group>
        <DeleteAction thing="topic" successText="Topic deleted successfully" onDelete={() => deleteTopic(t.id)} onDone={refresh} />
      </Group>
      <TopicTests topic={t} onAdd={() => setTestFor(t)} />
    </Stack>
  );
  return (
    <SectionCard
      title={
        <Group gap="xs">
          <Text fw={600}>{round.name}</Text>
          {round.types.map((t) => (
            <StatusBadge key={t} tone="info">{t}</StatusBadge>
          ))}
          <Text size="sm" c="dimmed">{`${round.time} min${round.negative ? ' · negative marking' : ''}`}</Text>
        </Group>
      }
      actions={
        <Group gap={4} wrap="nowrap">
          <Button size="xs" variant="subtle" leftSection={<IconPencil size={14} />} onClick={onEdit}>
            Edit
          </Button>
          <DeleteAction thing="round" successText="Round deleted successfully" onDelete={() => deleteRound(companyId, round.id)} onDone={onChanged} />
        </Group>
      }
    >
      <Stack gap="sm">
        {round.info ? <Text size="sm" c="dimmed">{round.info}</Text> : null}
        {round.subs.map((s) => (
          <Stack key={s.id} gap={4}>
            <Group justify="space-between" wrap="nowrap">
              <Text size="sm" fw={600}>{`${s.name}${s.range ? ` · ${s.range} questions` : ''}${s.time ? ` · ${s.time} min` : ''}`}</Text>
              <DeleteAction thing="sub-category" successText="Sub-category deleted successfully" onDelete={() => deleteSub(companyId, round, s.id)} onDone={refresh} />
            </Group>
            {list.filter((t) => t.subId === s.id).map(topicRow)}
          </Stack>
        ))}
        {list.filter((t) => !t.subId || !round.subs.some((s) => s.id === t.subId)).map(topicRow)}
        {topics.isError ? <Text size="sm" c="red">{errorText(topics.error)}</Text> : null}
        <Group gap="xs">
          <Button size="xs" variant="light" leftSection={<IconPlus size={14} />} onClick={() => setSubOpen(true)}>
            Add Sub-category
          </Button>
          <Button size="xs" variant="light" leftSection={<IconPlus size={14} />} onClick={() => setTopicOpen(true)}>
            Add Topic
          </Button>
        </Group>
      </Stack>
      <SubDialog companyId={companyId} round={round} opened={subOpen} onClose={() => setSubOpen(false)} onSaved={refresh} />
      <TopicDialog round={round} topics={list} opened={topicOpen} onClose={() => setTopicOpen(false)} onSaved={refresh} />
      <AttachmentDialog topic={testFor} opened={testFor !== null} onClose={() => setTestFor(null)} onSaved={refresh} />
    </SectionCard>
  );
}

export default function DetailsPage() {
  const router = useRouter();
  const queryClient = useQueryClient();
  const { ready, id, name } = useEntryParam();
  usePageTitle(name ? `${name} - Rounds` : 'Rounds');
  const rounds = useQuery({ queryKey: roundsKey(id), queryFn: () => fetchRounds(id), enabled: ready && Boolean(id) });
  const [dialog, setDialog] = useState<{ editing: Round | null } | null>(null);
  const refresh = () => void queryClient.invalidateQueries({ queryKey: ['staff', 'company'] });
  if (ready && !id) return <NoEntryChosen message="Open the details from the list of modules." />;
  const list = rounds.data ?? [];
  return (
    <>
      <PageHeader
        title={name || 'Rounds'}
        description="Rounds, sub-categories, topics and topic tests."
        actions={
          <>
            <Button variant="default" leftSection={<IconArrowLeft size={16} />} onClick={() => void router.push(companyPaths.list)}>
              Go Back
            </Button>
            <Button leftSection={<IconPlus size={16} />} onClick={() => setDialog({ editing: null })}>
              Create New Round
            </Button>
          </>
        }
      />
      {rounds.isLoading || !ready ? (
        <LoadingState label="Loading rounds" />
      ) : rounds.isError ? (
        <ErrorState message={errorText(rounds.error)} onRetry={() => void rounds.refetch()} />
      ) : list.length === 0 ? (
        <EmptyState title="No rounds yet" message="Create the first round of this entry." />
      ) : (
        <Stack gap="md">
          {list.map((r) => (
            <RoundCard key={r.id} companyId={id} round={r} onEdit={() => setDialog({ editing: r })} onChanged={refresh} />
          ))}
        </Stack>
      )}
      <RoundDialog companyId={id} last={list.length ? list[list.length - 1] : null} editing={dialog?.editing ?? null} opened={dialog !== null} onClose={() => setDialog(null)} onSaved={refresh} />
    </>
  );
}
