// The builder's section boxes, put in order by dragging (or Space and the arrow keys).
import { DndContext, KeyboardSensor, PointerSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from '@dnd-kit/core';
import { SortableContext, arrayMove, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { Group, Paper, Stack, Text } from '@mantine/core';
import { StatusBadge } from '@/ui';
import { IconGripVertical, iconSize } from '@/ui/icons';
import type { Resume, SectionKey } from '@/features/resume';

function SortableSection({ id, label, hidden }: { id: SectionKey; label: string; hidden: boolean }) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id });
  return (
    <Paper
      ref={setNodeRef}
      withBorder
      p="xs"
      style={{ transform: CSS.Transform.toString(transform), transition, opacity: isDragging ? 0.6 : 1, cursor: 'grab' }}
      {...attributes}
      {...listeners}
      aria-label={`${label}: drag to move`}
      data-section={id}
    >
      <Group gap="xs" wrap="nowrap">
    <IconGripVertical size={iconSize.inline} aria-hidden />
    <Text size="sm" fw={500} style={{ flex: 1 }}>
      {label}
    </Text>
    {hidden ? <StatusBadge>Hidden</StatusBadge> : null}
      </Group>
    </Paper>
  );
}

export default function SectionOrder({ settings, onReorder }: { settings: Resume['settings']; onReorder: (order: SectionKey[]) => void }) {
  const order = settings.formsOrder;
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 4 } }), useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }));
  const end = (e: DragEndEvent) => {
    const from = order.indexOf(e.active.id as SectionKey);
    const to = e.over ? order.indexOf(e.over.id as SectionKey) : -1;
    if (from >= 0 && to >= 0 && from !== to) onReorder(arrayMove(order, from, to));
  };
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={end}>
      <SortableContext items={order} strategy={verticalListSortingStrategy}>
        <Stack gap="xs">
          {order.map((k) => (
            <SortableSection key={k} id={k} label={settings.formToHeading[k]} hidden={settings.formToShow[k] === false} />
          ))}
        </Stack>
      </SortableContext>
    </DndContext>
  );
}
