import Link from 'next/link';
import { useRouter } from 'next/router';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { toggleSidebar } from '@/store/themeConfigSlice';
import { staffActive, staffCaption, staffEntries, type StaffLeaf } from './staffMenu';

export default function StaffSidebar() {
  const user = useAppSelector((s) => s.userData);
  const sidebar = useAppSelector((s) => s.themeConfig.sidebar);
  const dispatch = useAppDispatch();
  const router = useRouter();
  const { t } = useTranslation();
  const [open, setOpen] = useState<Record<string, boolean>>({});
  const [active, setActive] = useState<{ id?: string; href?: string }>({});

  useEffect(() => {
    const timer = setTimeout(() => setActive(staffActive(router.asPath.split('?')[0].replace(/(.)\/$/, '$1'))), 150);
    return () => clearTimeout(timer);
  }, [router.asPath]);

  const isActive = (e: StaffLeaf) =>
    active.id ? e.id === active.id : active.href !== undefined && e.href.replace(/(.)\/$/, '$1') === active.href;

  const link = (e: StaffLeaf) => (
    <Link key={`${e.href}-${e.key}`} href={e.href} id={e.id} className={isActive(e) ? 'nav-link active' : 'nav-link'} aria-current={isActive(e) ? 'page' : undefined}>
      {t(e.key, e.label)}
    </Link>
  );

  return (
    <nav className="sidebar staff-sidebar" aria-label="Staff menu">
      <div className="sidebar-top">
        <button
          type="button"
          className="sidebar-collapse"
          aria-label="Collapse sidebar"
          onClick={() => {
            if (!sidebar) setOpen((o) => ({ ...o, institute: false }));
            dispatch(toggleSidebar());
          }}
        >
          ‹
        </button>
      </div>
      <h2 className="sidebar-caption">{staffCaption(user)}</h2>
      <ul>
        {staffEntries(user).map((e) =>
          e.kind === 'leaf' ? (
            <li key={`${e.href}-${e.key}`}>{link(e)}</li>
          ) : (
            <li key={e.id} className="nav-group">
              {e.hideToggle ? (
                <span className="nav-group-label">{t(e.key, e.label)}</span>
              ) : (
                <button type="button" aria-expanded={Boolean(open[e.id])} onClick={() => setOpen((o) => ({ ...o, [e.id]: !o[e.id] }))}>
                  {t(e.key, e.label)}
                </button>
              )}
              <ul className={open[e.id] || e.hideToggle ? 'nav-group-items open' : 'nav-group-items'} hidden={!open[e.id] && !e.hideToggle}>
                {e.children.map((c) => (
                  <li key={c.href}>{link(c)}</li>
                ))}
              </ul>
            </li>
          ),
        )}
      </ul>
    </nav>
  );
}
