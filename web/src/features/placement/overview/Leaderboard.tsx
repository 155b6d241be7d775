// The campus leaderboard: three views, the podium, the learner's line and the full list in a side panel.
import { useMemo, useState } from 'react';
import { Avatar, Button, Drawer, Group, SegmentedControl, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, SectionCard, SkeletonLines, TextField } from '@/ui';
import { IconTrophy, iconSize } from '@/ui/icons';
import {
  boardViews, cutText, emptyBoardText, myLine, noMatchText, panelLead, panelStanding, placeLabel, podium, podiumValue, readBoard,
  rowValue, searchRows, seeAllText, type Board, type BoardRow, type BoardView,
} from '@/features/placement/overview/leaderboard';
import { useBoardView } from '@/features/placement/overview/queries';

const defaultPicture = '/assets/placement/default-student.svg';

function Picture({ row, size }: { row: BoardRow; size: number }) {
  return (
    <Avatar src={row.picture ?? defaultPicture} alt="" size={size} radius="xl">
      <img src={defaultPicture} alt="" width={size} height={size} />
    </Avatar>
  );
}

function Podium({ board, view, full }: { board: Board; view: BoardView; full?: boolean }) {
  return (
    <Group justify="center" align="flex-end" gap="lg" className="board-podium">
      {podium(board.rows).map(({ row, place }) => (
        <Stack key={row.userId} gap={4} align="center" className="podium-place" data-place={place + 1} pb={place === 0 ? 'md' : 0}>
          <Picture row={row} size={place === 0 ? 56 : 44} />
          <Text size="sm" fw={600}>
            {placeLabel(place, full ? `${row.first} ${row.last}`.trim() : row.first)}
          </Text>
          <Text size="sm" c="dimmed">
            {podiumValue(row, view)}
          </Text>
        </Stack>
      ))}
    </Group>
  );
}

function Panel({ board, view, userId, opened, onClose }: { board: Board; view: BoardView; userId: number; opened: boolean; onClose: () => void }) {
  const [search, setSearch] = useState('');
  const standing = panelStanding(board, view);
  const rest = board.rows.filter((r) => r.rank >= 4);
  const shown = searchRows(search.trim() ? board.rows : rest, search);
  const cut = cutText(board);
  return (
    <Drawer opened={opened} onClose={onClose} position="right" title="Leaderboard" closeButtonProps={{ 'aria-label': 'Close leaderboard' }}>
      <Stack gap="sm">
        <Text size="sm">{panelLead(board)}</Text>
        <Text size="sm" className="board-standing">
          {standing.value ? <Text span fw={700}>{standing.value} </Text> : null}
          {standing.words}
        </Text>
        <TextField label="Search students" value={search} onChange={(e) => setSearch(e.currentTarget.value)} />
        {search.trim() ? null : <Podium board={board} view={view} full />}
        {search.trim() && !shown.length ? <Text size="sm">{noMatchText(search.trim())}</Text> : null}
        <Stack gap={4} component="ol" className="board-rows" style={{ listStyle: 'none', padding: 0, margin: 0 }}>
          {shown.map((r) => (
            <Group key={r.userId} component="li" justify="space-between" wrap="nowrap">
              <Group gap="xs" wrap="nowrap">
                <Text size="sm" c="dimmed" w={32}>
                  #{r.rank}
                </Text>
                <Picture row={r} size={24} />
                <Text size="sm">
                  {`${r.first} ${r.last}`.trim()}
                  {userId > 0 && r.userId === String(userId) ? ' (you)' : ''}
                </Text>
              </Group>
              <Text size="sm">{rowValue(r, view)}</Text>
            </Group>
          ))}
        </Stack>
        {cut ? (
          <Text size="xs" c="dimmed">
            {cut}
          </Text>
        ) : null}
      </Stack>
    </Drawer>
  );
}

export function Leaderboard({ rankings, userId }: { rankings: { data: unknown; isLoading: boolean; isError: boolean; refetch: () => unknown }; userId: number }) {
  const [view, setView] = useState<BoardView>('top');
  const [open, setOpen] = useState(false);
  const other = useBoardView(view);
  const source = view === 'top' ? rankings : other;
  // while another view loads, the previous list stays
  const [last, setLast] = useState<{ body: unknown; view: BoardView } | null>(null);
  const body = source.data !== undefined ? source.data : last?.body;
  const replyView = source.data !== undefined ? view : last?.view ?? 'top';
  if (source.data !== undefined && (last?.body !== source.data || last?.view !== view)) setLast({ body: source.data, view });
  const board = useMemo(() => (body === undefined ? null : readBoard(body, view, replyView, userId)), [body, view, replyView, userId]);
  const line = board ? myLine(board) : null;

  return (
    <SectionCard
      title="Leaderboard"
      actions={
        board && board.rows.length ? (
          <Button variant="subtle" size="xs" onClick={() => setOpen(true)}>
            {seeAllText(board)}
          </Button>
        ) : null
      }
    >
      <Stack gap="sm" className="leaderboard">
        <SegmentedControl
          aria-label="Leaderboard view"
          value={view}
          onChange={(v) => setView(v as BoardView)}
          data={boardViews.map((v) => ({ value: v.value, label: v.label }))}
        />
        {!board && source.isError ? (
          <ErrorState title="Couldn't load the leaderboard" onRetry={() => void source.refetch()} />
        ) : !board ? (
          <SkeletonLines lines={3} />
        ) : (
          <>
            {line ? (
              <Group gap="xs" className="board-me">
                <Text fw={700} size="lg">
                  {line.value}
                </Text>
                <Text size="sm">{line.words}</Text>
              </Group>
            ) : null}
            {board.rows.length ? (
              <Podium board={board} view={view} />
            ) : (
              <EmptyState icon={<IconTrophy size={iconSize.state} aria-hidden="true" />} title={emptyBoardText(board.minTests)} />
            )}
            <Panel board={board} view={view} userId={userId} opened={open} onClose={() => setOpen(false)} />
          </>
        )}
      </Stack>
    </SectionCard>
  );
}
