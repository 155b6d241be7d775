import Link from '@/components/AppLink';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Avatar, Collapse, Tooltip, UnstyledButton, useDirection } from '@mantine/core';
import { IconChevronDown, iconSize } from '@/ui/icons';
import { NavIcon } from './navIcons';
import NameAndEmail from './NameAndEmail';

/**
 * Menu labels: in English the menu's own labels; other languages from their locale file
 * (several entries share a key but not a label, so the English file cannot hold them all).
 */
export function useMenuLabel() {
  const { t, i18n } = useTranslation();
  const lang = i18n?.resolvedLanguage ?? i18n?.language ?? 'en';
  return (key: string, label: string) => (lang === 'en' || lang.startsWith('en-') ? label : t(key, label));
}

/** The route path as the menus compare it: no query, hash or trailing slash. */
export const menuPath = (asPath: string) => asPath.split(/[?#]/)[0].replace(/(.)\/$/, '$1');

function Tip({ label, collapsed, children }: { label: string; collapsed: boolean; children: ReactNode }) {
  const { dir } = useDirection();
  return (
    <Tooltip label={label} position={dir === 'rtl' ? 'left' : 'right'} openDelay={150} disabled={!collapsed} withinPortal>
      {children}
    </Tooltip>
  );
}

export interface NavLeafProps {
  href: string;
  icon: string;
  label: string;
  current: boolean;
  collapsed: boolean;
  id?: string;
  nested?: boolean;
}

export function NavLeaf({ href, icon, label, current, collapsed, id, nested }: NavLeafProps) {
  return (
    <Tip label={label} collapsed={collapsed}>
      <Link
        href={href}
        id={id}
        className={`nav-link${current ? ' active' : ''}${nested ? ' nested' : ''}`}
        aria-current={current ? 'page' : undefined}
        aria-label={collapsed ? label : undefined}
      >
        <NavIcon name={icon} />
        <span className="nav-label">{label}</span>
      </Link>
    </Tip>
  );
}

export interface NavGroupProps {
  icon: string;
  label: string;
  open: boolean;
  /** Marks the group's button while one of its entries is current. */
  current?: boolean;
  collapsed: boolean;
  /** Height animation of opening and closing, in ms. */
  duration: number;
  onToggle: () => void;
  /** Without a toggle the entries are always shown. */
  hideToggle?: boolean;
  id?: string;
  children: ReactNode;
}

export function NavGroup({ icon, label, open, current, collapsed, duration, onToggle, hideToggle, id, children }: NavGroupProps) {
  const shown = hideToggle || (open && !collapsed);
  return (
    <li className="nav-group" data-group={id}>
      {hideToggle ? (
        <span className="nav-link nav-group-label">
          <NavIcon name={icon} />
          <span className="nav-label">{label}</span>
        </span>
      ) : (
        <Tip label={label} collapsed={collapsed}>
          <UnstyledButton
            className={`nav-link nav-group-toggle${current ? ' active-group' : ''}`}
            aria-expanded={shown}
            aria-label={collapsed ? label : undefined}
            onClick={onToggle}
          >
            <NavIcon name={icon} />
            <span className="nav-label">{label}</span>
            <IconChevronDown size={iconSize.inline} className="nav-chevron" data-open={shown || undefined} aria-hidden="true" />
          </UnstyledButton>
        </Tip>
      )}
      <Collapse in={shown} transitionDuration={duration} transitionTimingFunction="ease" animateOpacity={false}>
        <ul className="nav-group-items">{children}</ul>
      </Collapse>
    </li>
  );
}

/** The signed-in user at the bottom of a sidebar: initial, name and email. */
export function SidebarUser({ name, email, collapsed }: { name: string; email: string; collapsed: boolean }) {
  const initial = name.trim() ? name.trim()[0].toUpperCase() : 'U';
  return (
    <Tip label={[name, email].filter(Boolean).join(' · ') || 'User'} collapsed={collapsed}>
      <div className="sidebar-user">
        <Avatar radius="xl" color="brand" variant="filled" size={36} aria-hidden="true">
          {initial}
        </Avatar>
        <NameAndEmail name={name} email={email} className="sidebar-user-text" />
      </div>
    </Tip>
  );
}
