// The playlist's questions in order: drag a row's handle (or Space and the arrow keys on it) to move it.
import Link from '@/components/AppLink';
import { DndContext, KeyboardSensor, PointerSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from '@dnd-kit/core';
import { SortableContext, arrayMove, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { ActionIcon, Anchor, Button, Group, Paper, Stack, Text, Tooltip } from '@mantine/core';
import { StatusBadge, openWebAddress } from '@/ui';
import { IconCircleCheck, IconExternalLink, IconFileText, IconGripVertical, IconPencil, IconTrash, IconVideo, iconSize } from '@/ui/icons';
import { noteTooltip } from '@/features/practice';
import type { Resource } from '@/features/practice/ResourceViewer';
import { staffEditorHref } from './ProblemBankPage';
import type { PlaylistRow } from './playlistsApi';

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

export default function PlaylistQuestions({ order, solved, notes, onReorder, onNote, onResource, onRemove }: {
  order: PlaylistRow[];
  solved: Set<string>;
  notes: Map<string, string> | undefined;
  onReorder: (next: PlaylistRow[]) => void;
  onNote: (q: PlaylistRow) => void;
  onResource: (q: PlaylistRow, r: Resource) => void;
  onRemove: (q: PlaylistRow) => void;
}) {
  const sensors = useSensors(useSensor(PointerSensor), useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }));
  const moved = (e: DragEndEvent) => {
    const from = order.findIndex((q) => String(q.question_id) === e.active.id);
    const to = order.findIndex((q) => String(q.question_id) === e.over?.id);
    if (from < 0 || to < 0 || from === to) return;
    onReorder(arrayMove(order, from, to));
  };
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={moved}>
      <SortableContext items={order.map((q) => String(q.question_id))} strategy={verticalListSortingStrategy}>
        <Stack gap={6}>
          {order.map((q, i) => (
            <QuestionRow
              key={String(q.question_id)}
              q={q}
              index={i}
              solved={q.solved || solved.has(String(q.question_id))}
              note={notes?.get(String(q.question_id))}
              onNote={() => onNote(q)}
              onResource={(r) => onResource(q, r)}
              onRemove={() => onRemove(q)}
            />
          ))}
        </Stack>
      </SortableContext>
    </DndContext>
  );
}
