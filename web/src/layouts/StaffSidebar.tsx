import { useRouter } from 'next/router';
import { useEffect, useState } from 'react';
import { useMediaQuery } from '@mantine/hooks';
import { useAppSelector } from '@/store/hooks';
import { staffActive, staffCaption, staffEntries, type StaffLeaf } from './staffMenu';
import { menuPath, NavGroup, NavLeaf, SidebarUser, useMenuLabel } from './nav';

export default function StaffSidebar() {
  const user = useAppSelector((s) => s.userData);
  const { menu, sidebar } = useAppSelector((s) => s.themeConfig);
  const router = useRouter();
  const label = useMenuLabel();
  const [open, setOpen] = useState<Record<string, boolean>>({});
  const [active, setActive] = useState<{ id?: string; href?: string }>({});
  const wide = useMediaQuery('(min-width: 1024px)', true);
  const collapsed = menu === 'collapsible-vertical' && sidebar && wide !== false;

  useEffect(() => {
    const timer = setTimeout(() => setActive(staffActive(menuPath(router.asPath))), 150);
    return () => clearTimeout(timer);
  }, [router.asPath]);

  // Toggling the sidebar while its flag is off also closes "institute".
  useEffect(() => {
    if (sidebar) setOpen((o) => (o.institute ? { ...o, institute: false } : o));
  }, [sidebar]);

  const isActive = (e: StaffLeaf) => (active.id ? e.id === active.id : active.href !== undefined && menuPath(e.href) === active.href);

  const link = (e: StaffLeaf, nested = false) => (
    <NavLeaf href={e.href} id={e.id} icon={e.key} label={label(e.key, e.label)} current={isActive(e)} collapsed={collapsed} nested={nested} />
  );

  return (
    <nav className={`sidebar staff-sidebar${collapsed ? ' collapsed' : ''}${sidebar ? ' sidebar-shown' : ''}`} aria-label="Staff menu">
      <div className="sidebar-scroll">
        <h2 className="sidebar-caption">{staffCaption(user)}</h2>
        <ul>
          {staffEntries(user).map((e) =>
            e.kind === 'leaf' ? (
              <li key={`${e.href}-${e.key}`}>{link(e)}</li>
            ) : (
              <NavGroup
                key={e.id}
                id={e.id}
                icon={e.key}
                label={label(e.key, e.label)}
                open={Boolean(open[e.id])}
                current={e.children.some(isActive)}
                collapsed={collapsed}
                duration={300}
                hideToggle={e.hideToggle}
                onToggle={() => {
                  if (collapsed) return void router.push(e.children[0].href);
                  setOpen((o) => ({ ...o, [e.id]: !o[e.id] }));
                }}
              >
                {e.children.map((c) => (
                  <li key={c.href}>{link(c, true)}</li>
                ))}
              </NavGroup>
            ),
          )}
        </ul>
      </div>
      <SidebarUser name={String(user.user_name ?? '')} email={String(user.email ?? '')} collapsed={collapsed} />
    </nav>
  );
}
