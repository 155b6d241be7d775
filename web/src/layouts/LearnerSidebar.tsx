import Link from 'next/link';
import { useRouter } from 'next/router';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppSelector } from '@/store/hooks';
import { groupsMatching, learnerSections, readOpenGroups, writeOpenGroups, type LearnerLeaf } from './learnerMenu';

export default function LearnerSidebar() {
  const user = useAppSelector((s) => s.userData);
  const { menu, sidebar } = useAppSelector((s) => s.themeConfig);
  const router = useRouter();
  const { t } = useTranslation();
  const path = router.asPath.split('?')[0];
  const [open, setOpen] = useState<string[]>([]);
  const loaded = useRef(false);
  const collapsed = menu === 'collapsible-vertical' && sidebar;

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

  const leaf = (e: LearnerLeaf) => {
    const current = e.match(path);
    return (
      <Link href={e.href} className={current ? 'nav-link active' : 'nav-link'} aria-current={current ? 'page' : undefined} title={collapsed ? t(e.key, e.label) : undefined}>
        {t(e.key, e.label)}
      </Link>
    );
  };

  const name = String(user.user_name ?? '');
  return (
    <nav className={collapsed ? 'sidebar learner-sidebar collapsed' : 'sidebar learner-sidebar'} aria-label="Learner menu">
      {learnerSections.map((section) => (
        <section key={section.title}>
          <h2 className="sidebar-section">{section.title}</h2>
          <ul>
            {section.entries.map((e) =>
              e.kind === 'leaf' ? (
                <li key={e.href}>{leaf(e)}</li>
              ) : (
                <li key={e.id} className="nav-group">
                  <button
                    type="button"
                    aria-expanded={open.includes(e.id)}
                    className={e.match(path) ? 'active' : undefined}
                    onClick={() => {
                      if (collapsed) return void router.push(e.children[0].href);
                      setOpen((o) => (o.includes(e.id) ? o.filter((x) => x !== e.id) : [...o, e.id]));
                    }}
                  >
                    {t(e.key, e.label)}
                  </button>
                  <ul className="nav-group-items" hidden={!open.includes(e.id)}>
                    {e.children.map((c) => (
                      <li key={c.href}>{leaf(c)}</li>
                    ))}
                  </ul>
                </li>
              ),
            )}
          </ul>
        </section>
      ))}
      <div className="sidebar-user">
        <span className="avatar">{name ? name[0] : 'U'}</span>
        <span>{name}</span>
        <span>{String(user.email ?? '')}</span>
      </div>
    </nav>
  );
}
