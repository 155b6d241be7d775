import type { ReactNode } from 'react';
import { ActionIcon, Group } from '@mantine/core';
import { useAppDispatch } from '@/store/hooks';
import { toggleSidebar } from '@/store/themeConfigSlice';
import HomeLink from '@/components/HomeLink';
import { IconMenu2, iconSize } from '@/ui/icons';

/** The top bar of both frames: sidebar toggle, logo and product name, then the header's own controls. */
export default function HeaderBar({ className, children }: { className: string; children: ReactNode }) {
  const dispatch = useAppDispatch();
  return (
    <header className={`app-header ${className}`}>
      <ActionIcon variant="subtle" color="gray" size="lg" aria-label="Toggle sidebar" onClick={() => dispatch(toggleSidebar())}>
        <IconMenu2 size={iconSize.header} />
      </ActionIcon>
      <HomeLink className="brand">
        <img src="/assets/images/logo.svg" alt="" className="brand-logo" width={28} height={28} />
        <span>Tamsket</span>
      </HomeLink>
      <Group gap="sm" wrap="nowrap" ms="auto">
        {children}
      </Group>
    </header>
  );
}
