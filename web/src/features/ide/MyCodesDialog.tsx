// "My Codes": the user's saved projects on this computer and on the account, with their sync state.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { connectivity } from '@/lib/cache/connectivity';
import { projectBadge, websiteBadge, type Badge } from './badge';
import { ideErrorText } from './errors';
import { ideLanguages, lookupLanguage } from './languages';
import {
  ideProjectStore, timeOf, type ConflictPolicy, type IdeProjectStore, type IdeSettings, type ProjectListRow, type WebsiteProject,
} from './projectStore';
import { ideSync, type IdeSync, type ManualChoice } from './sync';
import { entityWarning, hasEntityLikeText, projectLimits } from './text';
import { Modal } from './dialogs';

type Notify = (type: 'success' | 'error' | 'info' | 'warning', message: string) => void;
type Place = 'all' | 'device' | 'website';

const tones: Record<Badge['tone'], string> = { gray: '#6b7280', amber: '#d97706', green: '#16a34a', red: '#dc2626', blue: '#2563eb' };

export function relativeTime(at: number, now = Date.now()): string {
  const d = now - at;
  if (d < 45_000) return 'just now';
  if (d < 3_600_000) return `${Math.floor(d / 60_000)} min ago`;
  if (d < 86_400_000) return `${Math.floor(d / 3_600_000)} h ago`;
  return new Date(at).toLocaleDateString(undefined, { day: 'numeric', month: 'short', year: 'numeric' });
}

const dateTime = (at: number) => new Date(at).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
const dateOnly = (at: number) => new Date(at).toLocaleDateString(undefined, { dateStyle: 'medium' });
const naturalCompare = (a: string, b: string) => a.localeCompare(b, undefined, { numeric: true, sensitivity: 'base' });

export const policyChoices: [ConflictPolicy, string, string][] = [
  ['keep_both', 'Keep both (recommended)', 'When a project changed here and on the website, both versions are kept; yours gets " copy" in its name.'],
  ['prefer_device', 'Use the version from this computer', "This computer's version replaces the website's."],
  ['prefer_website', 'Use the version from the website', "The website's version replaces the one on this computer."],
  ['ask', 'Ask me every time', 'Such projects wait in My Codes until you choose.'],
];

function BadgeView({ badge }: { badge: Badge }) {
  return (
    <span className="ide-badge" title={badge.title} style={{ color: tones[badge.tone], border: `1px solid ${tones[badge.tone]}`, borderRadius: 10, padding: '0 6px', fontSize: 12 }}>
      {badge.label}
    </span>
  );
}

export interface MyCodesDialogProps {
  userId: number;
  openLocalId: string | null;
  languageId: number;
  notify: Notify;
  onOpen(row: { local_id: string; language_id: number; project_name: string }): void;
  onClose(): void;
  store?: IdeProjectStore;
  sync?: IdeSync;
  isOnline?: () => boolean;
  saveShortcut?: string;
}

export function MyCodesDialog(props: MyCodesDialogProps) {
  const store = props.store ?? ideProjectStore;
  const sync = props.sync ?? ideSync;
  const isOnline = props.isOnline ?? (() => connectivity.isOnline());
  const { userId, notify } = props;
  const [rows, setRows] = useState<ProjectListRow[]>([]);
  const [claimed, setClaimed] = useState<Set<string>>(new Set());
  const [settings, setSettings] = useState<IdeSettings>({ conflict_policy: 'keep_both', default_sync: false });
  const [website, setWebsite] = useState<WebsiteProject[]>([]);
  const [localError, setLocalError] = useState<string | null>(null);
  const [websiteError, setWebsiteError] = useState<string | null>(null);
  const [online, setOnline] = useState(isOnline());
  const [running, setRunning] = useState(sync.isInProgress());
  const [place, setPlace] = useState<Place>('all');
  const [search, setSearch] = useState('');
  const [sort, setSort] = useState<'recent' | 'name'>('recent');
  const [lang, setLang] = useState<number | 'all'>(lookupLanguage(props.languageId).openable ? lookupLanguage(props.languageId).id : 'all');
  const [busy, setBusy] = useState<Set<string>>(new Set());
  const [menu, setMenu] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [renameText, setRenameText] = useState('');
  const [deleting, setDeleting] = useState<ProjectListRow | null>(null);
  const [showSettings, setShowSettings] = useState(false);
  const [, setTick] = useState(0);
  const loads = useRef(0);

  const load = useCallback(async () => {
    const n = ++loads.current;
    try {
      const [list, claimedIds, s] = await Promise.all([store.listProjects(userId), store.claimedLegacyIds(userId), store.getSettings(userId)]);
      if (n !== loads.current) return;
      setRows(list);
      setClaimed(claimedIds);
      setSettings(s);
      setLocalError(null);
    } catch (e) {
      console.error('[IDE]', e);
      if (n === loads.current) setLocalError('Could not read your saved projects.');
    }
    if (!isOnline()) {
      if (n === loads.current) setWebsite([]);
      return;
    }
    try {
      const [list, linked] = await Promise.all([sync.listWebsiteProjects(), store.linkedServerIds(userId)]);
      if (n !== loads.current) return;
      setWebsite(list.filter((p) => !linked.has(String(p.id))));
      setWebsiteError(null);
    } catch (e) {
      if (n === loads.current) setWebsiteError(ideErrorText(e, 'Could not load your website projects.'));
    }
  }, [store, sync, userId]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    setRows([]);
    setWebsite([]);
    setClaimed(new Set());
    void load();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const soon = () => {
      clearTimeout(timer);
      timer = setTimeout(() => void load(), 300);
    };
    const offStore = store.subscribe(soon);
    const offFinished = sync.onFinished(soon);
    const offState = sync.onStateChange(({ running: r }) => setRunning(r));
    const offOnline = connectivity.subscribe((o) => {
      setOnline(o);
      soon();
    });
    const tick = setInterval(() => setTick((t) => t + 1), 30_000);
    return () => {
      clearTimeout(timer);
      offStore();
      offFinished();
      offState();
      offOnline();
      clearInterval(tick);
    };
  }, [userId, load, store, sync]);

  const act = async (id: string, fn: () => Promise<void>) => {
    if (busy.has(id)) return;
    setBusy((b) => new Set(b).add(id));
    try {
      await fn();
    } catch (e) {
      notify('error', ideErrorText(e));
    } finally {
      setBusy((b) => {
        const next = new Set(b);
        next.delete(id);
        return next;
      });
    }
  };

  const visibleRows = rows.filter((r) => !r.pending_delete);
  const own = (r: ProjectListRow) => r.user_id === userId;
  const q = search.trim().toLowerCase();
  type Entry = { kind: 'local'; row: ProjectListRow; name: string; at: number; language: number } | { kind: 'web'; p: WebsiteProject; name: string; at: number; language: number };
  const entries: Entry[] = useMemo(() => {
    const local: Entry[] = visibleRows.map((row) => ({ kind: 'local', row, name: row.project_name, at: row.updated_at, language: lookupLanguage(row.language_id).id }));
    const web: Entry[] = website.map((p) => ({ kind: 'web', p, name: p.project_name, at: timeOf(p.updated_at, 0), language: lookupLanguage(Number(p.language_id)).id }));
    let all = place === 'device' ? local : place === 'website' ? [...web, ...local.filter((e) => e.kind === 'local' && own(e.row) && e.row.sync_enabled && e.row.synced_hash !== null)] : [...local, ...web];
    if (q) all = all.filter((e) => e.name.toLowerCase().includes(q));
    return all;
  }, [visibleRows, website, place, q]); // eslint-disable-line react-hooks/exhaustive-deps
  const counts = new Map<number, number>();
  for (const e of entries) counts.set(e.language, (counts.get(e.language) ?? 0) + 1);
  const shown = entries
    .filter((e) => lang === 'all' || e.language === lang)
    .sort((a, b) => (sort === 'name' ? naturalCompare(a.name, b.name) : b.at - a.at));

  const decisions = rows.filter((r) => own(r) && r.sync_status === 'conflict' && (r.sync_enabled || r.pending_delete));
  const olderSaves = visibleRows.some((r) => r.user_id === null);
  const langName = lang === 'all' ? '' : ` in ${lookupLanguage(lang).name}`;

  const background = () => void sync.syncPending({ mode: 'background' });

  const finishRename = async (row: ProjectListRow) => {
    const text = renameText;
    setRenaming(null);
    if (text === row.project_name) return;
    if (!text.trim()) {
      notify('info', 'A project needs a name, so the old name was kept.');
      return;
    }
    await act(row.local_id, async () => {
      const saved = await store.rename(userId, row.local_id, text);
      if (saved.sync_enabled) background();
    });
  };

  const toggleSync = (row: ProjectListRow) =>
    act(row.local_id, async () => {
      const on = !row.sync_enabled;
      await store.setSyncEnabled(userId, row.local_id, on);
      if (on) {
        const full = await store.getProject(row.local_id);
        if (full && hasEntityLikeText(full.code)) notify('warning', entityWarning(row.project_name));
        background();
      }
    });

  const copyToAccount = (row: ProjectListRow) =>
    act(row.local_id, async () => {
      const saved = await store.claimLegacy(userId, row.local_id, { keep_on_device: true, sync_enabled: true });
      notify('success', `"${saved.project_name}" added to your projects and will sync with your account`);
      if (hasEntityLikeText(saved.code)) notify('warning', entityWarning(saved.project_name));
      background();
    });

  const doDelete = (row: ProjectListRow, everywhere: boolean) => {
    setDeleting(null);
    void act(row.local_id, async () => {
      const onWebsite = row.synced_hash !== null;
      await store.deleteProject(userId, row.local_id, everywhere);
      if (everywhere && onWebsite) {
        notify('success', isOnline() ? 'Deleted here. It is being deleted on the website too.' : 'Deleted here. It will be deleted on the website when you are online.');
      } else if (!everywhere && onWebsite) {
        notify('success', 'Deleted from this computer. The copy on the website stays.');
      } else {
        notify('success', 'Deleted');
      }
      if (everywhere) background();
    });
  };

  const openWebsite = (p: WebsiteProject, keep: boolean) =>
    act(`web:${p.id}`, async () => {
      try {
        const row = await sync.storeFromWebsite(String(p.id), keep);
        if (keep) notify('success', `"${p.project_name}" is now saved on this device and synced`);
        else props.onOpen(row);
      } catch (e) {
        const fallback = keep ? `Couldn't download "${p.project_name}". Please try again.` : `Couldn't open "${p.project_name}" from your account. Please try again.`;
        notify('error', ideErrorText(e, fallback));
      }
    });

  const decide = (row: ProjectListRow, choice: ManualChoice) => act(row.local_id, () => sync.resolveConflictManually(row.local_id, choice).then(() => {}));

  const status = running
    ? 'Syncing…'
    : online
      ? sync.lastSyncedAt(userId) !== null
        ? `Online · Last synced ${relativeTime(sync.lastSyncedAt(userId)!)}`
        : 'Online'
      : 'Duzivev. Changes sync when you reconnect';
  const decisionBlock = !online ? 'Connect to the internet to choose.' : running ? 'Syncing… you can choose in a moment.' : null;

  const emptyText = () => {
    if (q) return `No projects match "${search.trim()}".`;
    if (place === 'website') return online ? `Nothing on your account${langName} yet.` : 'Connect to the internet to see the projects on your account.';
    return `No saved projects${langName} yet. Press ${props.saveShortcut ?? 'Ctrl+S'} in the editor to save your code.`;
  };

  return (
    <Modal label="My Codes" onClose={props.onClose}>
      <h2>My Codes</h2>
      <div style={{ display: 'flex', gap: 6, flexWrap: 'wrap', marginBottom: 8 }}>
        {(['all', 'device', 'website'] as Place[]).map((p) => (
          <button key={p} type="button" aria-pressed={place === p} onClick={() => setPlace(p)}>
            {p === 'all' ? 'All' : p === 'device' ? 'On this device' : 'On website'}
          </button>
        ))}
        <input
          aria-label="Search projects"
          placeholder="Search"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Escape') {
              e.stopPropagation();
              setSearch('');
            }
          }}
        />
        <select aria-label="Sort" value={sort} onChange={(e) => setSort(e.target.value as 'recent' | 'name')}>
          <option value="recent">Recently updated</option>
          <option value="name">Name A–Z</option>
        </select>
      </div>
      <div style={{ display: 'flex', gap: 4, flexWrap: 'wrap', marginBottom: 8 }} aria-label="Languages">
        <button type="button" aria-pressed={lang === 'all'} onClick={() => setLang('all')}>
          All
        </button>
        {ideLanguages.map((l) => (
          <button key={l.id} type="button" aria-pressed={lang === l.id} onClick={() => setLang(l.id)}>
            {l.name} ({counts.get(l.id) ?? 0})
          </button>
        ))}
      </div>
      {localError && <p role="alert">{localError}</p>}
      {websiteError && <p role="alert">{websiteError}</p>}
      {decisions.length > 0 && (
        <section aria-label="Needs your decision">
          <h3>Needs your decision</h3>
          {decisions.map((r) => (
            <div key={r.local_id} className="ide-decision">
              <strong>{r.project_name}</strong>
              {r.pending_delete ? (
                <>
                  <p>You deleted this project, but it was changed on the website since.</p>
                  <button type="button" disabled={!!decisionBlock} onClick={() => void decide(r, 'prefer_device')}>
                    Delete anyway
                  </button>{' '}
                  <button type="button" disabled={!!decisionBlock} onClick={() => void decide(r, 'prefer_website')}>
                    Keep the website version
                  </button>
                </>
              ) : (
                <>
                  <p>This project was changed in both places.</p>
                  <button type="button" disabled={!!decisionBlock} onClick={() => void decide(r, 'keep_both')}>
                    Keep both
                  </button>{' '}
                  <button type="button" disabled={!!decisionBlock} onClick={() => void decide(r, 'prefer_device')}>
                    Keep this device&apos;s
                  </button>{' '}
                  <button type="button" disabled={!!decisionBlock} onClick={() => void decide(r, 'prefer_website')}>
                    Use website&apos;s
                  </button>
                </>
              )}
              {decisionBlock && <p className="hint">{decisionBlock}</p>}
            </div>
          ))}
        </section>
      )}
      {olderSaves && <p className="hint">Older saves were made on this computer before projects were tied to accounts. Copy one to your account to keep it as your own.</p>}
      {place === 'all' && !online && <p className="hint">You&apos;re offline: projects that are only on your account are not shown.</p>}
      <ul aria-label="Projects" style={{ listStyle: 'none', padding: 0, maxHeight: '45vh', overflow: 'auto' }}>
        {shown.length === 0 && <li className="empty">{emptyText()}</li>}
        {shown.map((e) => {
          if (e.kind === 'web') {
            const l = lookupLanguage(Number(e.p.language_id));
            return (
              <li key={`web:${e.p.id}`} data-testid="website-entry" style={rowStyle}>
                <div
                  role={l.openable ? 'button' : undefined}
                  tabIndex={l.openable ? 0 : undefined}
                  onClick={() => l.openable && void openWebsite(e.p, false)}
                  style={{ flex: 1, cursor: l.openable ? 'pointer' : 'default' }}
                >
                  {l.language && <img src={l.language.icon} alt="" width={20} height={20} />} <strong>{e.p.project_name}{l.ext}</strong>{' '}
                  <BadgeView badge={websiteBadge} />
                  <div className="meta">{l.openable ? `${l.name} · Updated ${dateOnly(e.at)}` : `${l.name} · Not available in the desktop app`}</div>
                </div>
                {l.openable && (
                  <button type="button" disabled={busy.has(`web:${e.p.id}`)} onClick={() => void openWebsite(e.p, true)}>
                    Download
                  </button>
                )}
              </li>
            );
          }
          const r = e.row;
          const l = lookupLanguage(r.language_id);
          const badge = projectBadge(r);
          const copied = r.user_id === null && claimed.has(r.local_id);
          return (
            <li key={r.local_id} data-testid="local-entry" data-local-id={r.local_id} style={rowStyle}>
              <div
                role="button"
                tabIndex={0}
                onClick={() => renaming !== r.local_id && !busy.has(r.local_id) && deleting === null && props.onOpen(r)}
                style={{ flex: 1, cursor: 'pointer' }}
              >
                {l.language && <img src={l.language.icon} alt="" width={20} height={20} />}{' '}
                {renaming === r.local_id ? (
                  <input
                    aria-label="New name"
                    value={renameText}
                    maxLength={projectLimits.nameCodePoints}
                    autoFocus
                    onClick={(ev) => ev.stopPropagation()}
                    onChange={(ev) => setRenameText(ev.target.value)}
                    onBlur={() => void finishRename(r)}
                    onKeyDown={(ev) => {
                      if (ev.key === 'Enter') void finishRename(r);
                      if (ev.key === 'Escape') {
                        ev.stopPropagation();
                        setRenaming(null);
                      }
                    }}
                  />
                ) : (
                  <strong>
                    {r.project_name}
                    {l.ext}
                  </strong>
                )}{' '}
                {props.openLocalId === r.local_id && <em>Open now</em>} <BadgeView badge={badge} />
                <div className="meta">
                  {l.name} · Updated {dateTime(r.updated_at)}
                  {copied && ' · In your projects'}
                </div>
                {r.sync_status === 'error' && r.user_id !== null && <div className="meta" style={{ color: tones.red }}>{badge.title}</div>}
              </div>
              {!copied && (
                <div style={{ position: 'relative' }}>
                  <button type="button" aria-label={`Actions for ${r.project_name}`} disabled={busy.has(r.local_id)} onClick={() => setMenu(menu === r.local_id ? null : r.local_id)}>
                    ⋯
                  </button>
                  {menu === r.local_id && (
                    <div role="menu" style={{ position: 'absolute', right: 0, background: '#fff', border: '1px solid #ddd', zIndex: 2, display: 'flex', flexDirection: 'column' }}>
                      {own(r) ? (
                        <>
                          <button type="button" role="menuitem" onClick={() => { setMenu(null); setRenaming(r.local_id); setRenameText(r.project_name); }}>
                            Rename
                          </button>
                          <button type="button" role="menuitem" onClick={() => { setMenu(null); void toggleSync(r); }}>
                            {r.sync_enabled ? 'Stop syncing' : 'Sync with my account'}
                          </button>
                          <button type="button" role="menuitem" onClick={() => { setMenu(null); setDeleting(r); }}>
                            Delete…
                          </button>
                        </>
                      ) : (
                        <button type="button" role="menuitem" onClick={() => { setMenu(null); void copyToAccount(r); }}>
                          Copy to my account &amp; sync
                        </button>
                      )}
                    </div>
                  )}
                </div>
              )}
            </li>
          );
        })}
      </ul>
      <footer style={{ display: 'flex', gap: 8, alignItems: 'center', borderTop: '1px solid #eee', paddingTop: 8 }}>
        <span data-testid="sync-status" style={{ flex: 1 }}>{status}</span>
        <button type="button" onClick={() => setShowSettings((s) => !s)}>
          Settings
        </button>
        <button type="button" disabled={running} onClick={() => void sync.syncPending({ mode: 'manual' })}>
          {running ? 'Syncing…' : 'Sync now'}
        </button>
      </footer>
      {showSettings && (
        <fieldset>
          <legend>When a project changed in both places</legend>
          {policyChoices.map(([value, label, explanation]) => (
            <label key={value} style={{ display: 'block' }}>
              <input
                type="radio"
                name="conflict-policy"
                checked={settings.conflict_policy === value}
                onChange={async () => {
                  try {
                    setSettings(await store.setSettings(userId, { conflict_policy: value }));
                    background();
                  } catch {
                    notify('error', 'Could not save the setting.');
                  }
                }}
              />{' '}
              {label} <small>{explanation}</small>
            </label>
          ))}
        </fieldset>
      )}
      {deleting && (
        <DeleteDialog row={deleting} onCancel={() => setDeleting(null)} onDelete={(everywhere) => doDelete(deleting, everywhere)} store={store} />
      )}
    </Modal>
  );
}

const rowStyle = { display: 'flex', gap: 8, alignItems: 'center', padding: '6px 4px', borderBottom: '1px solid #f1f1f1' };

function DeleteDialog({ row, onCancel, onDelete, store }: { row: ProjectListRow; onCancel(): void; onDelete(everywhere: boolean): void; store: IdeProjectStore }) {
  const ext = lookupLanguage(row.language_id).ext;
  const onWebsite = row.synced_hash !== null;
  const [unsynced, setUnsynced] = useState(false);
  useEffect(() => {
    if (onWebsite) void store.getProject(row.local_id).then((r) => setUnsynced(!!r && r.sync_status !== 'synced'));
  }, [row.local_id, onWebsite, store]);
  const name = `${row.project_name}${ext}`;
  return (
    <Modal label={`Delete "${name}"?`} onClose={onCancel}>
      <h3>Delete &quot;{name}&quot;?</h3>
      {onWebsite ? (
        <>
          <p>
            <strong>{name}</strong> is saved on this computer and on your account. Where do you want to delete it from?
          </p>
          {unsynced && (
            <p>It has changes that are not on the website yet. Deleting it from this computer loses those changes; the website keeps its older version.</p>
          )}
          <button type="button" onClick={onCancel}>
            Cancel
          </button>{' '}
          <button type="button" onClick={() => onDelete(false)}>
            Delete from this computer only
          </button>{' '}
          <button type="button" onClick={() => onDelete(true)}>
            Delete everywhere
          </button>
        </>
      ) : (
        <>
          <p>
            <strong>{name}</strong>
            {row.sync_enabled
              ? " is saved only on this computer: it hasn't been uploaded to your account yet. Deleting it cannot be undone."
              : ' is saved only on this computer. Deleting it cannot be undone.'}
          </p>
          <button type="button" onClick={onCancel}>
            Cancel
          </button>{' '}
          <button type="button" onClick={() => onDelete(row.sync_enabled)}>
            Delete
          </button>
        </>
      )}
    </Modal>
  );
}
