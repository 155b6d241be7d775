import { useRouter } from 'next/router';
import { useEffect, useRef, useState } from 'react';
import { useMediaQuery } from '@mantine/hooks';
import { useAppSelector } from '@/store/hooks';
import { groupsMatching, learnerSections, readOpenGroups, writeOpenGroups } from './learnerMenu';
import { menuPath, NavGroup, NavLeaf, SidebarUser, useMenuLabel } from './nav';

export default function LearnerSidebar() {
  const user = useAppSelector((s) => s.userData);
  const { menu, sidebar } = useAppSelector((s) => s.themeConfig);
  const router = useRouter();
  const label = useMenuLabel();
  // The export serves every route with a trailing slash; the match rules compare without it.
  const path = menuPath(router.asPath);
  const [open, setOpen] = useState<string[]>([]);
  const loaded = useRef(false);
  const wide = useMediaQuery('(min-width: 1024px)', true);
  const collapsed = menu === 'collapsible-vertical' && sidebar && wide !== false;

  useEffect(() => {
    if (!loaded.current) {
      loaded.current = true;
      setOpen(readOpenGroups(path));
      return;
    }
    // The current entry's group opens when the path changes.
    setOpen((o) => Array.from(new Set([...o, ...groupsMatching(path)])));
  }, [path]);

  useEffect(() => {
    if (loaded.current) writeOpenGroups(open);
  }, [open]);

  return (
    <nav className={`sidebar learner-sidebar${collapsed ? ' collapsed' : ''}${sidebar ? ' sidebar-shown' : ''}`} aria-label="Learner menu">
      <div className="sidebar-scroll">
        {learnerSections.map((section) => (
          <section key={section.title} aria-label={section.title}>
            <h2 className="sidebar-section">{section.title}</h2>
            <ul>
              {section.entries.map((e) =>
                e.kind === 'leaf' ? (
                  <li key={e.href}>
                    <NavLeaf href={e.href} icon={e.key} label={label(e.key, e.label)} current={e.match(path)} collapsed={collapsed} />
                  </li>
                ) : (
                  <NavGroup
                    key={e.id}
                    id={e.id}
                    icon={e.key}
                    label={label(e.key, e.label)}
                    open={open.includes(e.id)}
                    current={e.match(path)}
                    collapsed={collapsed}
                    duration={250}
                    onToggle={() => {
                      if (collapsed) return void router.push(e.children[0].href);
                      setOpen((o) => (o.includes(e.id) ? o.filter((x) => x !== e.id) : [...o, e.id]));
                    }}
                  >
                    {e.children.map((c) => (
                      <li key={c.href}>
                        <NavLeaf href={c.href} icon={c.key} label={label(c.key, c.label)} current={c.match(path)} collapsed={collapsed} nested />
                      </li>
                    ))}
                  </NavGroup>
                ),
              )}
            </ul>
          </section>
        ))}
      </div>
      <SidebarUser name={String(user.user_name ?? '')} email={String(user.email ?? '')} collapsed={collapsed} />
    </nav>
  );
}
