// One playlist for staff: its questions in order (drag to reorder), add and remove, edit, delete
// and clone, each row's solved mark, resources and the viewer's own note.
import { useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { DndContext, KeyboardSensor, PointerSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from '@dnd-kit/core';
import { SortableContext, arrayMove, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { ActionIcon, Anchor, Button, Group, Paper, Stack, Text, Tooltip } from '@mantine/core';
import { ConfirmDialog, EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, openWebAddress, usePageTitle } from '@/ui';
import { IconCircleCheck, IconCopy, IconExternalLink, IconFileText, IconGripVertical, IconPencil, IconPlus, IconTrash, IconVideo, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { fetchAllNotes, fetchPassedIds, isNotFound, noteTooltip } from '@/features/practice';
import { ResourceViewer, type Resource } from '@/features/practice/ResourceViewer';
import { queryText } from '@/features/hackathons/links';
import { useStaffUser } from '../organisation/common';
import { staffEditorHref } from './ProblemBankPage';
import { BankPickerDialog } from './BankPickerDialog';
import { ClonePlaylistDialog, PlaylistFormDialog } from './PlaylistDialogs';
import { PlaylistNoteDialog } from './PlaylistNoteDialog';
import {
  addQuestions, addedText, clonePlaylist, deletePlaylist, editPlaylist, fetchPlaylistView, playlistHref, playlistKeys, removeQuestion, reorderPlaylist, type PlaylistRow, type PlaylistView,
} from './playlistsApi';

const hiddenTip = 'Hidden from the problem list, but still part of this playlist';

function QuestionRow(props: {
  q: PlaylistRow;
  index: number;
  solved: boolean;
  note: string | undefined;
  onNote: () => void;
  onResource: (r: Resource) => void;
  onRemove: () => void;
}) {
  const { q, solved } = props;
  const id = String(q.question_id);
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id });
  const lesson = q.lessonKey ? (
    <Button size="compact-xs" variant="subtle" leftSection={<IconFileText size={iconSize.inline} />} onClick={() => props.onResource({ kind: 'lesson', key: q.lessonKey! })}>
      Open the lesson
    </Button>
  ) : q.editorialUrl ? (
    <Anchor size="xs" href={q.editorialUrl} onClick={(e) => {
      e.preventDefault();
      openWebAddress(q.editorialUrl!);
    }}>
      <Group gap={4} wrap="nowrap" component="span">
        Open the editorial (new tab) <IconExternalLink size={iconSize.inline} />
      </Group>
    </Anchor>
  ) : (
    <Text size="xs" c="dimmed">-</Text>
  );
  const video = q.videoUrl ? (
    <Button size="compact-xs" variant="subtle" leftSection={<IconVideo size={iconSize.inline} />} onClick={() => props.onResource({ kind: 'video', url: q.videoUrl! })}>
      Watch the video solution
    </Button>
  ) : (
    <Text size="xs" c="dimmed">-</Text>
  );
  return (
    <Paper ref={setNodeRef} withBorder p="xs" style={{ transform: CSS.Transform.toString(transform), transition, opacity: isDragging ? 0.7 : 1 }} role="group" aria-label={q.name}>
      <Group gap="sm" wrap="nowrap" justify="space-between">
        <Group gap="sm" wrap="nowrap">
          <ActionIcon variant="subtle" aria-label={`Move ${q.name}`} {...attributes} {...listeners} style={{ cursor: 'grab' }}>
            <IconGripVertical size={iconSize.inline} />
          </ActionIcon>
          <Text size="sm" c="dimmed" w={24}>{props.index + 1}</Text>
          <Tooltip label={solved ? 'Solved' : 'Not solved'}>
            <span aria-label={solved ? 'Solved' : 'Not solved'} role="img" style={{ display: 'inline-flex' }}>
              <IconCircleCheck size={iconSize.inline} color={solved ? 'var(--mantine-color-green-6)' : 'var(--mantine-color-gray-4)'} />
            </span>
          </Tooltip>
          <Anchor component={Link} href={staffEditorHref(id)} size="sm" fw={600}>
            {q.name || `Problem ${id}`}
          </Anchor>
          {!q.visible ? (
            <Tooltip label={hiddenTip}>
              <Text span size="xs" c="orange">{' Hidden'}</Text>
            </Tooltip>
          ) : null}
          <StatusBadge tone={q.difficulty === 'HARD' ? 'danger' : q.difficulty === 'MEDIUM' ? 'warning' : 'success'}>{q.difficulty}</StatusBadge>
        </Group>
        <Group gap="xs" wrap="nowrap">
          {lesson}
          {video}
          <Tooltip label={noteTooltip(props.note)} multiline maw={320}>
            <ActionIcon variant={props.note?.trim() ? 'light' : 'subtle'} aria-label={`Note on ${q.name}`} onClick={props.onNote}>
              <IconPencil size={iconSize.inline} />
            </ActionIcon>
          </Tooltip>
          <Tooltip label="Remove from playlist">
            <ActionIcon variant="subtle" color="red" aria-label={`Remove ${q.name}`} onClick={props.onRemove}>
              <IconTrash size={iconSize.inline} />
            </ActionIcon>
          </Tooltip>
        </Group>
      </Group>
    </Paper>
  );
}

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
  const sensors = useSensors(useSensor(PointerSensor), useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }));
  const refresh = () => void qc.invalidateQueries(playlistKeys.one(view.id));

  const onDragEnd = async (e: DragEndEvent) => {
    const from = order.findIndex((q) => String(q.question_id) === e.active.id);
    const to = order.findIndex((q) => String(q.question_id) === e.over?.id);
    if (from < 0 || to < 0 || from === to) return;
    const before = order;
    const next = arrayMove(order, from, to);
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
          <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={(e) => void onDragEnd(e)}>
            <SortableContext items={order.map((q) => String(q.question_id))} strategy={verticalListSortingStrategy}>
              <Stack gap={6}>
                {order.map((q, i) => (
                  <QuestionRow
                    key={String(q.question_id)}
                    q={q}
                    index={i}
                    solved={q.solved || solved.has(String(q.question_id))}
                    note={notes.data?.get(String(q.question_id))}
                    onNote={() => setNoteOn({ id: String(q.question_id), name: q.name })}
                    onResource={(r) => setResource({ r, name: q.name })}
                    onRemove={() => setRemoving(q)}
                  />
                ))}
              </Stack>
            </SortableContext>
          </DndContext>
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
