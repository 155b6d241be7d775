// One playlist for staff: its questions in order (drag to reorder), add and remove, edit, delete
// and clone, each row's solved mark, resources and the viewer's own note.
import { useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import dynamic from 'next/dynamic';
import { Button, Group, Text } from '@mantine/core';
import { ConfirmDialog, EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconCopy, IconPencil, IconPlus, IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { fetchAllNotes, fetchPassedIds, isNotFound } from '@/features/practice';
import { ResourceViewer, type Resource } from '@/features/practice/ResourceViewer';
import { queryText } from '@/features/hackathons/links';
import { useStaffUser } from '../organisation/common';
import { BankPickerDialog } from './BankPickerDialog';
import { ClonePlaylistDialog, PlaylistFormDialog } from './PlaylistDialogs';
import { PlaylistNoteDialog } from './PlaylistNoteDialog';
import {
  addQuestions, addedText, clonePlaylist, deletePlaylist, editPlaylist, fetchPlaylistView, playlistHref, playlistKeys, removeQuestion, reorderPlaylist, type PlaylistRow, type PlaylistView,
} from './playlistsApi';

// The drag-and-drop library loads with the playlist's rows, not with the page.
const PlaylistQuestions = dynamic(() => import('./PlaylistQuestions'), { ssr: false, loading: () => <LoadingState label="Loading questions" /> });

function PlaylistBody({ view }: { view: PlaylistView }) {
  const router = useRouter();
  const { showToast } = useToast();
  const qc = useQueryClient();
  const userId = String(useStaffUser().user_id ?? '');
  const passed = useQuery({ queryKey: ['problems', 'passed'], queryFn: () => fetchPassedIds(), retry: false });
  const notes = useQuery({ queryKey: playlistKeys.notes, queryFn: () => fetchAllNotes(), retry: false });
  const [order, setOrder] = useState(view.questions);
  useEffect(() => setOrder(view.questions), [view.questions]);
  const [dialog, setDialog] = useState<null | 'add' | 'edit' | 'delete' | 'clone'>(null);
  const [noteOn, setNoteOn] = useState<{ id: string; name: string } | null>(null);
  const [resource, setResource] = useState<{ r: Resource; name: string } | null>(null);
  const [removing, setRemoving] = useState<PlaylistRow | null>(null);
  const [busy, setBusy] = useState(false);
  const refresh = () => void qc.invalidateQueries(playlistKeys.one(view.id));

  const reorder = async (next: PlaylistRow[]) => {
    const before = order;
    setOrder(next);
    try {
      await reorderPlaylist(view.id, next.map((q) => q.question_id));
      refresh();
    } catch (err) {
      setOrder(before);
      showToast('error', `The new order was not saved: ${errorText(err)}`);
    }
  };
  const remove = async () => {
    if (!removing) return;
    setBusy(true);
    try {
      await removeQuestion(view.id, removing.question_id);
      showToast('success', `Removed ${removing.name} from the playlist`);
      setRemoving(null);
      refresh();
    } catch (e) {
      showToast('error', errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const drop = async () => {
    setBusy(true);
    try {
      await deletePlaylist(view.id);
      showToast('success', 'Playlist deleted');
      void qc.invalidateQueries(playlistKeys.list);
      void router.push('/panel/coding_problem/playlists');
    } catch (e) {
      showToast('error', errorText(e));
      setBusy(false);
    }
  };
  const solved = passed.data ?? new Set<string>();
  const present = new Set(order.map((q) => String(q.question_id)));
  const othersPlaylist = view.ownerId !== null && view.ownerId !== userId;

  return (
    <section className="staff-playlist-view">
      <PageHeader
        title={view.name || 'Playlist'}
        description={view.tags.map((t) => t.tag).join(', ') || undefined}
        actions={
          <Group gap="xs">
            <Button variant="default" leftSection={<IconPencil size={iconSize.inline} />} onClick={() => setDialog('edit')}>
              Edit
            </Button>
            <Button variant="default" leftSection={<IconCopy size={iconSize.inline} />} onClick={() => setDialog('clone')}>
              Clone playlist
            </Button>
            <Button variant="light" color="red" leftSection={<IconTrash size={iconSize.inline} />} onClick={() => setDialog('delete')}>
              Delete playlist
            </Button>
          </Group>
        }
      />
      <SectionCard
        title={`Questions (${order.length})`}
        actions={
          <Button size="xs" leftSection={<IconPlus size={iconSize.inline} />} onClick={() => setDialog('add')}>
            Add questions
          </Button>
        }
      >
        <Text size="sm" c="dimmed" mb="sm">
          Changes save on their own.
        </Text>
        {order.length ? (
          <PlaylistQuestions
            order={order}
            solved={solved}
            notes={notes.data}
            onReorder={(next) => void reorder(next)}
            onNote={(q) => setNoteOn({ id: String(q.question_id), name: q.name })}
            onResource={(q, r) => setResource({ r, name: q.name })}
            onRemove={setRemoving}
          />
        ) : (
          <EmptyState title="No questions yet" message="Line up problems in the order they should be worked through." action={<Button onClick={() => setDialog('add')}>Add questions</Button>} />
        )}
      </SectionCard>
      <BankPickerDialog
        opened={dialog === 'add'}
        title="Add questions"
        present={present}
        presentMark=" In playlist"
        onClose={() => setDialog(null)}
        onSubmit={async (picked) => {
          // questions already in the playlist are skipped, not sent again
          const fresh = picked.filter((q) => !present.has(String(q.id)));
          const n = fresh.length ? await addQuestions(view.id, fresh.map((q) => q.id)) : 0;
          showToast('success', addedText(n, picked.length - n));
          refresh();
        }}
      />
      <PlaylistFormDialog
        opened={dialog === 'edit'}
        title="Edit playlist"
        submitLabel="Save"
        othersPlaylist={othersPlaylist}
        start={{ name: view.name, isPublic: view.isPublic, tagIds: view.tags.map((t) => t.id) }}
        onClose={() => setDialog(null)}
        onSubmit={async (f) => {
          await editPlaylist(view.id, f);
          showToast('success', 'Playlist updated');
          refresh();
          void qc.invalidateQueries(playlistKeys.list);
        }}
      />
      <ClonePlaylistDialog
        opened={dialog === 'clone'}
        name={view.name}
        onClose={() => setDialog(null)}
        onClone={async (name, publish) => {
          const id = await clonePlaylist(view.id, name, publish);
          showToast('success', publish ? 'Playlist cloned' : 'Your copy is private — find it under Mine.');
          void qc.invalidateQueries(playlistKeys.list);
          if (id) void router.push(playlistHref(id));
        }}
      />
      <ConfirmDialog
        opened={dialog === 'delete'}
        title="Delete playlist"
        message="This removes the playlist for everyone who can see it. The questions themselves stay in the bank."
        confirmLabel="Delete playlist"
        danger
        busy={busy}
        onConfirm={() => void drop()}
        onCancel={() => setDialog(null)}
      />
      <ConfirmDialog
        opened={removing !== null}
        title="Remove question"
        message={removing ? `Remove ${removing.name} from this playlist? It stays in the bank.` : ''}
        confirmLabel="Remove"
        danger
        busy={busy}
        onConfirm={() => void remove()}
        onCancel={() => setRemoving(null)}
      />
      <PlaylistNoteDialog
        question={noteOn}
        onClose={() => setNoteOn(null)}
        onSaved={(id, text) =>
          qc.setQueryData<Map<string, string>>(playlistKeys.notes, (m) => {
            const next = new Map(m ?? []);
            if (text.trim()) next.set(id, text);
            else next.delete(id);
            return next;
          })
        }
      />
      <ResourceViewer resource={resource?.r ?? null} problemName={resource?.name} onClose={() => setResource(null)} />
    </section>
  );
}

export function PlaylistViewPage() {
  const router = useRouter();
  const id = queryText(router.query.id);
  const view = useQuery({ queryKey: playlistKeys.one(id), queryFn: () => fetchPlaylistView(id), enabled: router.isReady && Boolean(id), retry: false });
  usePageTitle(view.data?.name || 'Playlist');
  if (!router.isReady || (id && view.isLoading)) return <LoadingState label="Loading playlist…" />;
  if (!id || (view.isError && isNotFound(view.error)))
    return <EmptyState title="Playlist not found" message="It may have been deleted." action={<Button component={Link} href="/panel/coding_problem/playlists">Back to playlists</Button>} />;
  if (view.isError || !view.data) return <ErrorState message={errorText(view.error)} onRetry={() => void view.refetch()} retrying={view.isFetching} />;
  return <PlaylistBody view={view.data} />;
}
