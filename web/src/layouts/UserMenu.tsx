import type { ReactNode } from 'react';
import { Avatar, Group, Menu, Text, UnstyledButton } from '@mantine/core';
import { IconChevronDown, iconSize } from '@/ui/icons';
import NameAndEmail from './NameAndEmail';

/** The user's name in the header, opening their menu (Escape or an outside click closes it). */
export default function UserMenu({ name, email, onOpen, children }: { name: string; email: string; onOpen?: () => void; children: ReactNode }) {
  const shown = name || 'User';
  return (
    <Menu position="bottom-end" width={240} shadow="md" withinPortal onOpen={onOpen}>
      <Menu.Target>
        <UnstyledButton className="user-menu-button">
          <Group gap={8} wrap="nowrap">
            <Avatar radius="xl" size={32} color="brand" variant="filled" aria-hidden="true">
              {shown.trim()[0]?.toUpperCase() ?? 'U'}
            </Avatar>
            <Text size="sm" fw={500} className="user-menu-name" truncate="end">
              {shown}
            </Text>
            <IconChevronDown size={iconSize.inline} aria-hidden="true" />
          </Group>
        </UnstyledButton>
      </Menu.Target>
      <Menu.Dropdown>
        <NameAndEmail name={name} email={email} className="user-menu-who" />
        <Menu.Divider />
        {children}
      </Menu.Dropdown>
    </Menu>
  );
}
