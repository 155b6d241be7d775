import type { ComponentPropsWithoutRef } from 'react';
import { Menu, type MenuItemProps } from '@mantine/core';

/**
 * A menu entry. A coloured one (sign out, delete) takes the kit's text colour for its colour, which
 * reads on the menu and on the entry's hovered tint; Mantine's own is the palette's shade 6.
 */
export function MenuItem({ color, ...props }: MenuItemProps & ComponentPropsWithoutRef<'button'>) {
  return <Menu.Item color={color} c={color ? `var(--mantine-color-${color}-light-color)` : undefined} {...props} />;
}
