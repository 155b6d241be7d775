// Playlists for staff: "All" or "Mine", a name search and tags; "New playlist".
import { useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Anchor, Button, Group, MultiSelect, SegmentedControl, Text } from '@mantine/core';
import { DataTable, PageHeader, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { IconPlus, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { fetchTopicTags, questionCountText, reachText } from '@/features/practice';
import { useStaffUser } from '../organisation/common';
import { bankKeys } from './problemsApi';
import { addPlaylist, fetchStaffPlaylists, playlistHref, playlistKeys, type StaffPlaylist } from './playlistsApi';
import { PlaylistFormDialog } from './PlaylistDialogs';

export function PlaylistsPage() {
  usePageTitle('Playlists');
  const router = useRouter();
  const { showToast } = useToast();
  const qc = useQueryClient();
  const userId = String(useStaffUser().user_id ?? '');
  const [scope, setScope] = useState<'all' | 'mine'>('all');
  const [tags, setTags] = useState<string[]>([]);
  const [creating, setCreating] = useState(false);
  const list = useQuery({ queryKey: playlistKeys.list, queryFn: fetchStaffPlaylists, retry: false });
  const tagList = useQuery({ queryKey: bankKeys.tags, queryFn: () => fetchTopicTags(), staleTime: 5 * 60_000 });
  const rows = useMemo(
    () =>
      list.data?.filter((p) => (scope === 'all' || p.ownerId === userId) && (!tags.length || tags.every((t) => p.tags.some((x) => x.id === t)))),
    [list.data, scope, userId, tags],
  );
  const columns: DataColumn<StaffPlaylist>[] = [
    {
      key: 'name',
      header: 'Playlist',
      render: (p) => (
        <Anchor component={Link} href={playlistHref(p.id)} fw={600}>
          {p.name || `Playlist ${p.id}`}
        </Anchor>
      ),
    },
    { key: 'count', header: 'Questions', render: (p) => questionCountText(p.questionCount) },
    { key: 'tags', header: 'Tags', render: (p) => <Text size="sm">{p.tags.map((t) => t.tag).join(', ') || '-'}</Text> },
    { key: 'reach', header: 'Who sees it', render: (p) => <StatusBadge tone={p.isPublic ? 'info' : 'neutral'}>{reachText(p)}</StatusBadge> },
  ];
  return (
    <section className="staff-playlists">
      <PageHeader
        title="Playlists"
        description="Line up problems in the order they should be worked through."
        actions={
          <Button leftSection={<IconPlus size={iconSize.inline} />} onClick={() => setCreating(true)}>
            New playlist
          </Button>
        }
      />
      <DataTable
        label="Playlists"
        columns={columns}
        rows={rows}
        rowKey={(p) => p.id}
        loading={list.isLoading}
        error={list.isError ? errorText(list.error) : undefined}
        onRetry={() => void list.refetch()}
        searchable
        searchPlaceholder="Search playlists"
        toolbar={
          <Group gap="sm">
            <SegmentedControl aria-label="Whose playlists" value={scope} onChange={(v) => setScope(v as 'all' | 'mine')} data={[{ value: 'all', label: 'All' }, { value: 'mine', label: 'Mine' }]} />
            <MultiSelect aria-label="Tags" placeholder="Tags" data={(tagList.data ?? []).map((t) => ({ value: t.id, label: t.tag }))} value={tags} onChange={setTags} clearable w={220} />
          </Group>
        }
        emptyTitle={scope === 'mine' ? "You haven't made a playlist yet" : 'No playlists have been published for you yet'}
        emptyMessage="Line up problems in the order they should be worked through."
        noMatchTitle="No playlists match your search"
      />
      <PlaylistFormDialog
        opened={creating}
        title="New playlist"
        submitLabel="Create playlist"
        start={{ name: '', isPublic: false, tagIds: [] }}
        onClose={() => setCreating(false)}
        onSubmit={async (f) => {
          const id = await addPlaylist(f);
          showToast('success', 'Playlist created');
          void qc.invalidateQueries(playlistKeys.list);
          if (id) void router.push(playlistHref(id));
        }}
      />
    </section>
  );
}
