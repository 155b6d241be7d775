// "Problem list": the staff playlist with solved marks, the contest's problems, or the bank 20 a
// page, in a drawer from the left.
import Link from '@/components/AppLink';
import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Anchor, Button, Drawer, Group, Stack, Text, Tooltip, UnstyledButton, VisuallyHidden } from '@mantine/core';
import { LoadingState, StatusBadge } from '@/ui';
import { IconCircleCheck, iconSize } from '@/ui/icons';
import {
  bankPageSize, classifyTags, companyBadge, companyName, fetchBankPage, fetchPassedIds, fetchQuestionsByIds, usePlaylist,
  type BankQuestion,
} from '@/features/practice';

export interface ProblemListDrawerProps {
  opened: boolean;
  onClose: () => void;
  /** The staff playlist when one applies. */
  playlistId: string | null;
  playlistHref: string | null;
  /** The contest's problem names when in a contest. */
  contestNames: string[] | null;
  currentId: string;
  /** Where a row of the playlist or the bank opens. */
  hrefOf: (id: number | string, fromPlaylist: boolean) => string;
}

const difficultyLabel = (d: string) => {
  const v = d.toUpperCase();
  return v === 'MEDIUM' ? 'Medium' : v === 'HARD' ? 'Hard' : 'Easy';
};
const difficultyTone = { Easy: 'success', Medium: 'warning', Hard: 'danger' } as const;

function Row({ index, q, solved, current, href, onOpen }: { index?: number; q: BankQuestion; solved?: boolean; current: boolean; href: string; onOpen: () => void }) {
  const { categories, companies } = classifyTags(q.tags);
  const d = difficultyLabel(q.difficulty);
  return (
    <UnstyledButton
      component={Link}
      href={href}
      onClick={onOpen}
      aria-current={current ? 'true' : undefined}
      className="problem-list-row"
      p="xs"
      style={{ display: 'block', borderRadius: 4, background: current ? 'var(--mantine-color-blue-light)' : undefined }}
    >
      <Group gap="xs" wrap="nowrap" justify="space-between">
        <Group gap="xs" wrap="nowrap" style={{ minWidth: 0 }}>
          {index !== undefined ? <Text size="sm" c="dimmed">{`${index}.`}</Text> : null}
          {solved ? <IconCircleCheck size={iconSize.inline} color="var(--mantine-color-teal-6)" aria-label="Solved" /> : null}
          <Text size="sm" truncate>
            {q.name || String(q.id)}
          </Text>
        </Group>
        <StatusBadge tone={difficultyTone[d]}>{d}</StatusBadge>
      </Group>
      {categories.length || companies.length ? (
        <Group gap={4} mt={4}>
          {categories.slice(0, 3).map((c) => (
            <Text key={c} size="xs" c="dimmed">
              {c}
            </Text>
          ))}
          {categories.length > 3 ? <Text size="xs" c="dimmed">{`+${categories.length - 3}`}</Text> : null}
          {companies.length ? (
            <Tooltip label={`Asked in ${companies.map(companyName).join(', ')}`}>
              <Group gap={2}>
                {companies.slice(0, 4).map((c) => (
                  <img key={c} src={companyBadge(c)} alt={companyName(c)} width={16} height={16} />
                ))}
                {companies.length > 4 ? <Text size="xs" c="dimmed">{`+${companies.length - 4}`}</Text> : null}
              </Group>
            </Tooltip>
          ) : null}
        </Group>
      ) : null}
    </UnstyledButton>
  );
}

function PlaylistList({ playlistId, playlistHref, currentId, hrefOf, onClose }: { playlistId: string; playlistHref: string | null; currentId: string; hrefOf: ProblemListDrawerProps['hrefOf']; onClose: () => void }) {
  const playlist = usePlaylist(playlistId);
  const ids = playlist.data?.questions.map((q) => q.question_id) ?? [];
  const details = useQuery({
    queryKey: ['problem-list', 'details', ids.join(',')],
    queryFn: () => fetchQuestionsByIds(ids),
    enabled: ids.length > 0,
    retry: false,
  });
  const passed = useQuery({ queryKey: ['dsa', 'passed'], queryFn: () => fetchPassedIds(), retry: false });
  if (playlist.isLoading) return <LoadingState label="Loading playlist…" />;
  if (playlist.isError || !playlist.data) return <Text c="dimmed">This playlist isn&apos;t available.</Text>;
  const { questions, playlist: head } = playlist.data;
  const byId = new Map((details.data ?? []).map((q) => [String(q.id), q]));
  const solved = passed.data ?? new Set<string>();
  const count = questions.filter((q) => solved.has(String(q.question_id))).length;
  const name = head.name || 'Playlist';
  return (
    <Stack gap="xs">
      <Text size="xs" fw={700} c="dimmed" tt="uppercase">
        Playlist
      </Text>
      {playlistHref ? (
        <Anchor component={Link} href={playlistHref} fw={600}>
          {name}
        </Anchor>
      ) : (
        <Text fw={600}>{name}</Text>
      )}
      <Text size="sm" c="dimmed">{`${count} / ${questions.length} solved`}</Text>
      {questions.map((q, i) => {
        const row: BankQuestion = byId.get(String(q.question_id)) ?? { id: q.question_id, name: q.name, difficulty: q.difficulty, tags: [] };
        return (
          <Row
            key={String(q.question_id)}
            index={i + 1}
            q={row}
            solved={solved.has(String(q.question_id))}
            current={String(q.question_id) === currentId}
            href={hrefOf(q.question_id, true)}
            onOpen={onClose}
          />
        );
      })}
    </Stack>
  );
}

function BankList({ currentId, hrefOf, onClose }: { currentId: string; hrefOf: ProblemListDrawerProps['hrefOf']; onClose: () => void }) {
  const [page, setPage] = useState(1);
  const bank = useQuery({
    queryKey: ['problem-list', 'bank', page],
    queryFn: () => fetchBankPage(page),
    keepPreviousData: true,
    retry: false,
    onError: (e: unknown) => console.warn('Failed to fetch problems', e),
  });
  if (!bank.data) return bank.isError ? null : <LoadingState label="Loading problems…" />;
  const pages = Math.max(1, Math.ceil(bank.data.count / bankPageSize));
  return (
    <Stack gap="xs">
      {bank.data.questions.map((q) => (
        <Row key={String(q.id)} q={q} current={String(q.id) === currentId} href={hrefOf(q.id, false)} onOpen={onClose} />
      ))}
      {bank.data.count > bankPageSize ? (
        <Group justify="space-between" mt="sm">
          <Button size="xs" variant="default" disabled={page <= 1} onClick={() => setPage((p) => p - 1)}>
            Previous
          </Button>
          <Text size="sm">{`Page ${page} of ${pages}`}</Text>
          <Button size="xs" variant="default" disabled={page >= pages} onClick={() => setPage((p) => p + 1)}>
            Next
          </Button>
        </Group>
      ) : null}
    </Stack>
  );
}

export function ProblemListDrawer({ opened, onClose, playlistId, playlistHref, contestNames, currentId, hrefOf }: ProblemListDrawerProps) {
  let title = 'Problems';
  let body;
  if (playlistId) {
    title = 'Playlist';
    body = <PlaylistList playlistId={playlistId} playlistHref={playlistHref} currentId={currentId} hrefOf={hrefOf} onClose={onClose} />;
  } else if (contestNames) {
    body = (
      <Stack gap="xs" component="ol" m={0} ps={20}>
        {contestNames.map((n, i) => (
          <Text component="li" key={i} size="sm">
            {n}
          </Text>
        ))}
      </Stack>
    );
  } else body = <BankList currentId={currentId} hrefOf={hrefOf} onClose={onClose} />;
  return (
    <Drawer
      opened={opened}
      onClose={onClose}
      position="left"
      // the drawer's window is named by its title, read out only where a playlist shows its own
      title={playlistId ? <VisuallyHidden>Problem list</VisuallyHidden> : title}
      closeButtonProps={{ 'aria-label': 'Close problem list' }}
      withCloseButton
    >
      {opened ? body : null}
    </Drawer>
  );
}
