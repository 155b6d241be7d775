// The older editor's part boxes, put in order by dragging (or Space and the arrow keys).
import { DndContext, PointerSensor, KeyboardSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from '@dnd-kit/core';
import { SortableContext, arrayMove, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { CSS as DndCSS } from '@dnd-kit/utilities';
import { Group, Paper, Stack, Text } from '@mantine/core';
import { IconGripVertical, iconSize } from '@/ui/icons';
import { headerOf, type OlderPart } from '@/features/resume';
import { useAppDispatch } from '@/store/hooks';
import { sectionActions } from '@/store/resumeEditorSlice';

function SortableBox({ part }: { part: OlderPart }) {
  const { attributes, listeners, setNodeRef, transform, transition } = useSortable({ id: part.id });
  return (
    <Paper ref={setNodeRef} withBorder p="xs" style={{ transform: DndCSS.Transform.toString(transform), transition, cursor: 'grab' }} {...attributes} {...listeners}>
      <Group gap="xs">
        <IconGripVertical size={iconSize.inline} aria-hidden />
        <Text size="sm">{headerOf(part)}</Text>
      </Group>
    </Paper>
  );
}

export default function RearrangeList({ parts }: { parts: OlderPart[] }) {
  const dispatch = useAppDispatch();
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 4 } }), useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }));
  const ids = parts.map((p) => p.id);
  const end = (e: DragEndEvent) => {
    const from = ids.indexOf(String(e.active.id));
    const to = e.over ? ids.indexOf(String(e.over.id)) : -1;
    if (from >= 0 && to >= 0 && from !== to) dispatch(sectionActions.reorderParts({ ids: arrayMove(ids, from, to) }));
  };
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={end}>
      <SortableContext items={ids} strategy={verticalListSortingStrategy}>
        <Stack gap="xs">
          {parts.map((p) => (
            <SortableBox key={p.id} part={p} />
          ))}
        </Stack>
      </SortableContext>
    </DndContext>
  );
}
