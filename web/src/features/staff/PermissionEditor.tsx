import { Checkbox, Group, Table, Text } from '@mantine/core';
import { staffEntities, togglePermission, type PermissionTable } from '@/features/staff/kit/permissions';

/**
 * The permission table as ticks, one row per entity. Unticking "visible" clears the entity;
 * ticking another action ticks "visible" too.
 */
export function PermissionEditor({ value, onChange, disabled, label = 'Permissions' }: { value: PermissionTable; onChange: (next: PermissionTable) => void; disabled?: boolean; label?: string }) {
  return (
    <Table.ScrollContainer minWidth={480}>
      <Table verticalSpacing="xs" aria-label={label} className="permission-editor">
        <Table.Thead>
          <Table.Tr>
            <Table.Th>Module</Table.Th>
            <Table.Th>Actions</Table.Th>
          </Table.Tr>
        </Table.Thead>
        <Table.Tbody>
          {staffEntities.map(([entity, actions]) => {
            const ticked = value[entity] ?? [];
            return (
              <Table.Tr key={entity} data-entity={entity}>
                <Table.Td>
                  <Text size="sm" fw={500}>
                    {entity}
                  </Text>
                </Table.Td>
                <Table.Td>
                  <Group gap="md">
                    {actions.map((action) => (
                      <Checkbox
                        key={action}
                        label={action}
                        aria-label={`${entity} ${action}`}
                        checked={ticked.includes(action)}
                        disabled={disabled}
                        onChange={(e) => onChange(togglePermission(value, entity, action, e.currentTarget.checked))}
                      />
                    ))}
                  </Group>
                </Table.Td>
              </Table.Tr>
            );
          })}
        </Table.Tbody>
      </Table>
    </Table.ScrollContainer>
  );
}
