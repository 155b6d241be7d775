import type { ReactNode } from 'react';
import { DndContext, KeyboardSensor, PointerSensor, closestCenter, useSensor, useSensors, type DragEndEvent } from '@dnd-kit/core';
import { SortableContext, arrayMove, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { ActionIcon, Group, Paper, Stack } from '@mantine/core';
import { IconMenu2, iconSize } from '@/ui/icons';

export interface SortableListProps<T> {
  items: readonly T[];
  idOf: (item: T) => string;
  /** The handle's accessible name reads "Move {name}". */
  nameOf: (item: T) => string;
  render: (item: T) => ReactNode;
  onChange: (next: T[]) => void;
  label: string;
}

function Row({ id, name, children }: { id: string; name: string; children: ReactNode }) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id });
  return (
    <Paper ref={setNodeRef} withBorder p="xs" role="listitem" style={{ transform: CSS.Transform.toString(transform), transition, opacity: isDragging ? 0.7 : 1 }}>
      <Group gap="sm" wrap="nowrap">
        <ActionIcon variant="subtle" aria-label={`Move ${name}`} {...attributes} {...listeners} style={{ cursor: 'grab' }}>
          <IconMenu2 size={iconSize.inline} />
        </ActionIcon>
        {children}
      </Group>
    </Paper>
  );
}

/** A list put in order by dragging its handles (or Space and the arrow keys on a focused handle). */
export function SortableList<T>({ items, idOf, nameOf, render, onChange, label }: SortableListProps<T>) {
  const sensors = useSensors(useSensor(PointerSensor), useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }));
  const moved = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    onChange(arrayMove([...items], items.findIndex((i) => idOf(i) === active.id), items.findIndex((i) => idOf(i) === over.id)));
  };
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={moved}>
      <SortableContext items={items.map(idOf)} strategy={verticalListSortingStrategy}>
        <Stack gap="xs" role="list" aria-label={label}>
          {items.map((item) => (
            <Row key={idOf(item)} id={idOf(item)} name={nameOf(item)}>
              {render(item)}
            </Row>
          ))}
        </Stack>
      </SortableContext>
    </DndContext>
  );
}
