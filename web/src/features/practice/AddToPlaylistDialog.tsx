// "Add to playlist" for staff: a new private playlist with this problem, or an existing one.
import { useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useQuery } from '@tanstack/react-query';
import { Anchor, Button, Divider, Group, Stack, Tabs, Text } from '@mantine/core';
import { useDebouncedValue } from '@mantine/hooks';
import { Dialog, LoadingState, TextField } from '@/ui';
import { IconSearch, iconSize } from '@/ui/icons';
import {
  addToPlaylist, createPlaylist, fetchPlaylists, pickPlaylists, playlistNameLimit, playlistSearchDelayMs, questionCountText, reachText,
  requestErrorText, type PlaylistScope, type PlaylistSummary,
} from '@/features/practice';

type RowState = { state: 'busy' } | { state: 'added' } | { state: 'already' } | { state: 'error'; text: string };

const playlistHref = (id: string) => `/panel/coding_problem/playlists/view?id=${encodeURIComponent(id)}`;

function NewPlaylist({ problemId }: { problemId: string | number }) {
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [created, setCreated] = useState<string | null>(null);
  const create = async () => {
    setBusy(true);
    setError('');
    try {
      const id = await createPlaylist(name.trim(), problemId);
      setCreated(id ?? '');
    } catch (e) {
      setError(requestErrorText(e));
    } finally {
      setBusy(false);
    }
  };
  if (created !== null) {
    return (
      <Group gap="xs">
        <Text size="sm" c="teal" fw={600}>
          Created
        </Text>
        {created ? (
          <Anchor component={Link} href={playlistHref(created)} size="sm">
            {name.trim()}
          </Anchor>
        ) : null}
      </Group>
    );
  }
  return (
    <Stack gap={4}>
      <Group gap="xs" align="flex-start" wrap="nowrap">
        <TextField
          label="New playlist"
          placeholder="Name it…"
          value={name}
          maxLength={playlistNameLimit}
          onChange={(e) => setName(e.currentTarget.value.slice(0, playlistNameLimit))}
          error={error || undefined}
          style={{ flex: 1 }}
        />
        <Button mt={25} onClick={() => void create()} loading={busy} disabled={!name.trim()}>
          Create
        </Button>
      </Group>
      <Text size="xs" c="dimmed">
        Starts private, with this question in it. You can publish it later from the playlist page.
      </Text>
    </Stack>
  );
}

function PlaylistRow({ playlist, problemId }: { playlist: PlaylistSummary; problemId: string | number }) {
  const [row, setRow] = useState<RowState | null>(null);
  const add = async () => {
    setRow({ state: 'busy' });
    try {
      setRow({ state: (await addToPlaylist(playlist.id, problemId)) ? 'added' : 'already' });
    } catch (e) {
      setRow({ state: 'error', text: requestErrorText(e) });
    }
  };
  const done = row?.state === 'added' || row?.state === 'already';
  return (
    <li className="playlist-row" aria-label={playlist.name}>
      <Group justify="space-between" wrap="nowrap" gap="sm">
        <div style={{ minWidth: 0 }}>
          <Text size="sm" fw={600} truncate>
            {playlist.name}
          </Text>
          <Text size="xs" c="dimmed">{`${reachText(playlist)} · ${questionCountText(playlist.questionCount)}`}</Text>
        </div>
        <Button size="xs" variant={done ? 'subtle' : 'light'} loading={row?.state === 'busy'} disabled={done} onClick={() => void add()}>
          {row?.state === 'added' ? 'Added' : row?.state === 'already' ? 'Already in it' : 'Add'}
        </Button>
      </Group>
      {row?.state === 'error' ? (
        <Text size="xs" c="red" role="alert">
          {row.text}
        </Text>
      ) : null}
    </li>
  );
}

export interface AddToPlaylistDialogProps {
  opened: boolean;
  onClose: () => void;
  problemId: string | number;
  problemName: string;
  userId: string;
}

export function AddToPlaylistDialog({ opened, onClose, problemId, problemName, userId }: AddToPlaylistDialogProps) {
  const [scope, setScope] = useState<PlaylistScope>('mine');
  const [search, setSearch] = useState('');
  const [query] = useDebouncedValue(search, playlistSearchDelayMs);
  const list = useQuery({ queryKey: ['staff-playlists'], queryFn: () => fetchPlaylists(), enabled: opened, retry: false, staleTime: 0 });
  useEffect(() => {
    if (!opened) setSearch('');
  }, [opened]);

  let body;
  if (list.isLoading) body = <LoadingState label="Loading playlists..." />;
  else if (list.isError) body = <Text c="dimmed">Could not load playlists.</Text>;
  else {
    const rows = pickPlaylists(list.data ?? [], scope, userId, query);
    if (rows.length) {
      body = (
        <Stack component="ul" gap="sm" m={0} p={0} style={{ listStyle: 'none' }} aria-label="Playlists">
          {rows.map((p) => (
            <PlaylistRow key={p.id} playlist={p} problemId={problemId} />
          ))}
        </Stack>
      );
    } else if (query.trim()) body = <Text c="dimmed">{`No playlists match “${query.trim()}”.`}</Text>;
    else body = <Text c="dimmed">{scope === 'mine' ? 'You have no playlists yet — create one above.' : 'No playlists yet.'}</Text>;
  }

  return (
    <Dialog opened={opened} onClose={onClose} title="Add to playlist" size="lg">
      <Text size="sm" c="dimmed">{`Adding ${problemName}`}</Text>
      <NewPlaylist key={opened ? 'open' : 'closed'} problemId={problemId} />
      <Divider />
      <Tabs value={scope} onChange={(v) => v && setScope(v as PlaylistScope)}>
        <Tabs.List>
          <Tabs.Tab value="mine">My playlists</Tabs.Tab>
          <Tabs.Tab value="editable">All I can edit</Tabs.Tab>
        </Tabs.List>
      </Tabs>
      <TextField
        aria-label="Search playlists…"
        placeholder="Search playlists…"
        leftSection={<IconSearch size={iconSize.inline} />}
        value={search}
        onChange={(e) => setSearch(e.currentTarget.value)}
      />
      <div style={{ maxHeight: '45vh', overflow: 'auto' }}>{body}</div>
    </Dialog>
  );
}
