// The SQL lab: a MySQL-flavoured editor over SQLite databases that live in the page (in a worker,
// so a long query can be stopped and never holds the page).
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { useRouter } from 'next/router';
import { ActionIcon, Alert, Badge, Box, Button, Group, Notification, Stack, Text, Tooltip, UnstyledButton } from '@mantine/core';
import { sql as sqlLanguage } from '@codemirror/lang-sql';
import { EditorView, keymap } from '@codemirror/view';
import type { Extension } from '@codemirror/state';
import type { SqlValue } from 'sql.js';
import { CodeMirrorEditor } from '@/components/editor/CodeMirrorEditor';
import { darkPalette } from '@/components/editor/highlight';
import { useToast } from '@/components/Toast';
import { useFullScreen } from '@/hooks/useFullScreen';
import { ExportRefused, exportFile } from '@/lib/native/fileExport';
import { databasesKey, defaultDatabase, errorText, type ResultSet } from '@/features/sqllab/lab';
import { useAppSelector } from '@/store/hooks';
import { userStorage } from '@/lib/userStorage';
import { WorkingCopy } from '@/lib/workingCopy';
import { LabClient, LabStopped, type LabState } from '@/features/sqllab/labClient';
import {
  clampFontSize, defaultSettings, exportFileName, fontSizes, historyKey, historyLabel, readHistory, readSettings, withQuery, writeHistory,
  writeSettings, type SqlSettings,
} from '@/features/sqllab/preferences';
import { ConfirmDialog, DataTable, Dialog, EmptyState, LoadingState, NumberField, SelectField, TabSet, usePageTitle } from '@/ui';
import {
  IconArrowLeft, IconDatabase, IconDownload, IconEraser, IconHistory, IconMaximize, IconMinimize, IconPlayerPlay, IconPlayerStop, IconSettings,
  IconTable, IconTrash, IconUpload, iconSize,
} from '@/ui/icons';

const noticeMs = 1000;
const noticeLimit = 10;
const engineFailure = 'Failed to initialize database engine. Please refresh the page.';
const saveWarning = 'The databases could not be saved on this computer. Export them to keep your work.';
const stoppedText = 'Query stopped';
const uncommittedNote = "The open transaction's changes are not in the file until you COMMIT.";

interface Notice {
  id: number;
  tone: 'success' | 'error' | 'info';
  text: string;
}

/** Short-lived messages of the lab: newest first, at most ten, each gone after a second. */
function useNotices() {
  const [notices, setNotices] = useState<Notice[]>([]);
  const next = useRef(1);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);
  const notify = useCallback((tone: Notice['tone'], text: string) => {
    const id = next.current++;
    setNotices((all) => [{ id, tone, text }, ...all].slice(0, noticeLimit));
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setNotices((all) => all.filter((n) => n.id !== id));
    }, noticeMs);
    timers.current.add(timer);
  }, []);
  return { notices, notify };
}

const darkTheme = EditorView.theme(
  {
    '&': { backgroundColor: darkPalette.background, color: '#e2e8f0' },
    '.cm-content': { caretColor: '#f8fafc' },
    '.cm-cursor, .cm-dropCursor': { borderLeftColor: '#f8fafc' },
    '.cm-gutters': { backgroundColor: '#181825', color: '#7f849c', border: 'none' },
    '.cm-activeLine': { backgroundColor: '#2a2b3d' },
    '.cm-activeLineGutter': { backgroundColor: '#2a2b3d' },
    '&.cm-focused .cm-selectionBackground, .cm-selectionBackground, ::selection': { backgroundColor: '#45475a' },
  },
  { dark: true },
);
// Ctrl/Cmd+Enter runs the query (the window's key handler); the editor must not add a line.
const runKey = keymap.of([{ key: 'Mod-Enter', run: () => true }]);

const cellText = (v: SqlValue) => (v === null ? 'NULL' : v instanceof Uint8Array ? `BLOB (${v.length} bytes)` : String(v));

/** Drags a divider: `onMove` gets the pointer position within the box as a fraction. */
function dragWithin(box: HTMLElement | null, axis: 'x' | 'y', onMove: (fraction: number) => void) {
  return (e: ReactMouseEvent) => {
    e.preventDefault();
    const move = (m: MouseEvent) => {
      const r = box?.getBoundingClientRect();
      if (!r) return;
      onMove(axis === 'x' ? (m.clientX - r.left) / r.width : (r.bottom - m.clientY) / r.height);
    };
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  };
}

function ItemLabel({ icon, text }: { icon: ReactNode; text: string }) {
  return (
    <Group gap={6} wrap="nowrap">
      {icon}
      <Text size="sm" truncate>
        {text}
      </Text>
    </Group>
  );
}

interface Outcome {
  result: ResultSet | null;
  message: string | null;
  ok: boolean;
  /** Counts the runs and table views, so each shows as a new message. */
  id: number;
}

function Results({ result, message, ok, id }: Outcome) {
  const columns = useMemo(
    () =>
      (result?.columns ?? []).map((name, i) => ({
        key: `${i}`,
        header: name,
        render: (row: SqlValue[]) => <span className={row[i] === null ? 'sql-null' : undefined}>{cellText(row[i])}</span>,
      })),
    [result],
  );
  return (
    <Stack gap="xs" p="sm" style={{ height: '100%', boxSizing: 'border-box' }} data-testid="sql-results" data-run={id}>
      {/* outside the scrolling rows, so a scrolled result never hides the run's message */}
      {message && (
        <Alert key={id} color={ok ? 'green' : 'red'} variant="light" p="xs" role={ok ? 'status' : 'alert'} data-testid="sql-message" style={{ flex: 'none' }}>
          {message}
        </Alert>
      )}
      <Box style={{ flex: '1 1 0', minHeight: 0, overflow: 'auto' }} data-testid="sql-rows">
        {result ? (
          <DataTable label="Query results" columns={columns} rows={result.rows} rowKey={(_, i) => i} pageSize={100} />
        ) : (
          <EmptyState
            icon={<IconTable size={iconSize.state} stroke={1.5} />}
            title="Execute a SELECT query to see results here"
            message="Other queries show success feedback only"
          />
        )}
      </Box>
    </Stack>
  );
}

export default function SqlLabPage() {
  usePageTitle('SQL Lab');
  const router = useRouter();
  const { showToast } = useToast();
  const { notices, notify } = useNotices();
  const { enterFullScreen, exitFullScreen, isFullScreen } = useFullScreen();

  const labRef = useRef<LabClient | null>(null);
  const [engine, setEngine] = useState<'loading' | 'ready' | 'failed'>('loading');
  const [labState, setLabState] = useState<LabState>({ names: [], current: defaultDatabase, tables: [] });
  const userId = (useAppSelector((s) => s.userData) as { user_id?: unknown } | null)?.user_id;
  const owner = userId === undefined || userId === null ? '0' : String(userId);
  // the databases and the history are the signed-in user's own
  const store = useMemo(() => userStorage(localStorage, owner, [databasesKey, historyKey]), [owner]);
  const [query, setTyped] = useState('');
  // the typed query: kept as it is typed, for its user, through a reload or a closed window
  const queryCopy = useMemo(() => new WorkingCopy<string>({ identity: { kind: 'sql-query', id: owner } }), [owner]);
  useEffect(() => {
    const kept = queryCopy.open({ value: '', version: null });
    setTyped(kept.state === 'none' ? '' : kept.draft.value);
    return () => queryCopy.dispose();
  }, [queryCopy]);
  const setQuery = useCallback(
    (text: string) => {
      setTyped(text);
      queryCopy.edit(text);
    },
    [queryCopy],
  );
  const [running, setRunning] = useState(false);
  const [outcome, setShown] = useState<Outcome>({ result: null, message: null, ok: true, id: 0 });
  const setOutcome = useCallback((o: Omit<Outcome, 'id'>) => setShown((prev) => ({ ...o, id: prev.id + 1 })), []);
  const [history, setHistory] = useState<string[]>([]);
  const [settings, setSettings] = useState<SqlSettings>(defaultSettings);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [confirmClear, setConfirmClear] = useState(false);
  const [toDelete, setToDelete] = useState<string | null>(null);
  const [tab, setTab] = useState('databases');
  const [sideWidth, setSideWidth] = useState(24);
  const [resultsHeight, setResultsHeight] = useState(30);
  const row = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  // Start; every answer of the engine brings its write-back, stored by the client
  const warned = useRef(false);
  const toast = useRef(showToast);
  toast.current = showToast;
  useEffect(() => {
    setHistory(readHistory(store));
    setSettings(readSettings(localStorage));
    const client = new LabClient(store, {
      state: setLabState,
      stored: (ok) => {
        if (ok) warned.current = false;
        else if (!warned.current) {
          warned.current = true;
          toast.current('warning', saveWarning, { duration: 0 });
        }
      },
    });
    let live = true;
    client.open().then(
      () => {
        if (!live) return;
        labRef.current = client;
        setEngine('ready');
      },
      (e) => {
        console.error('SQL lab: the engine did not load', e);
        if (!live) return;
        setEngine('failed');
        notify('error', engineFailure);
      },
    );
    const flush = () => client.flush();
    window.addEventListener('beforeunload', flush);
    return () => {
      live = false;
      window.removeEventListener('beforeunload', flush);
      // leaving ends a running query at once
      client.close();
      labRef.current = null;
    };
  }, [notify, store]);

  const lab = engine === 'ready' ? labRef.current : null;
  const { names, current, tables } = labState;

  const busy = useRef(false);
  const runQuery = useCallback(async () => {
    if (busy.current) return;
    const l = labRef.current;
    if (!l) {
      notify('error', 'Database not ready. Please wait...');
      return;
    }
    const text = queryRef.current;
    if (!text.trim()) {
      notify('error', 'Please enter a SQL query');
      return;
    }
    busy.current = true;
    setRunning(true);
    try {
      const out = await l.run(text);
      setOutcome({ result: out.result, message: out.message, ok: out.ok });
      out.notifications.forEach((n) => notify('info', n));
      if (out.ok) {
        setHistory((h) => {
          const next = withQuery(h, text);
          writeHistory(store, next);
          return next;
        });
      }
    } catch (e) {
      if (labRef.current !== l) return; // the page left
      setOutcome({ result: null, message: e instanceof LabStopped ? stoppedText : errorText(e), ok: false });
    } finally {
      busy.current = false;
      setRunning(false);
    }
  }, [notify, setOutcome, store]);
  const stopQuery = useCallback(() => {
    const l = labRef.current;
    if (!l || !busy.current) return;
    l.stop().catch((e) => {
      console.error('SQL lab: the engine did not load again', e);
      setEngine('failed');
      notify('error', engineFailure);
    });
  }, [notify]);
  const queryRef = useRef(query);
  queryRef.current = query;
  // a recent query replaces the typed one; text typed and never run stays in Recent to take back
  const pickRecent = (q: string) => {
    const typed = queryRef.current;
    if (typed.trim() && typed !== q && !history.includes(typed)) {
      const next = withQuery(history, typed);
      writeHistory(store, next);
      setHistory(next);
    }
    setQuery(q);
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
        e.preventDefault();
        void runQuery();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [runQuery]);

  const editorExtensions = useMemo<Extension>(
    () => [sqlLanguage(), runKey, ...(settings.theme === 'dark' ? [darkTheme] : [])],
    [settings.theme],
  );

  const switchTo = (name: string) => {
    if (!lab || name === current) return;
    lab.use(name).catch(() => undefined);
  };

  const viewTable = async (table: string) => {
    if (!lab) return;
    try {
      const { result, message } = await lab.viewTable(table);
      setOutcome({ result, message, ok: true });
    } catch (e) {
      if (e instanceof LabStopped) return;
      setOutcome({ result: null, message: `Error viewing table: ${errorText(e)}`, ok: false });
    }
  };

  const exportDatabase = async () => {
    if (!lab) return;
    try {
      const name = current;
      const { bytes, uncommitted } = await lab.exportCurrent();
      const blob = new Blob([bytes as BlobPart], { type: 'application/x-sqlite3' });
      const done = uncommitted ? `Database exported successfully. ${uncommittedNote}` : 'Database exported successfully';
      await exportFile(blob, exportFileName(name), (type, message, options) => showToast(type, message, options), done);
    } catch (e) {
      if (e instanceof ExportRefused || e instanceof LabStopped) return;
      console.error('SQL lab: export failed', e);
      // a toast, not the lab's one-second notice: the reason must stay long enough to be read
      showToast('error', `Failed to export database: ${errorText(e)}`);
    }
  };

  const importDatabase = async (file: File | undefined) => {
    if (fileInput.current) fileInput.current.value = '';
    if (!file) return;
    if (!lab) {
      notify('error', 'Database engine not initialized');
      return;
    }
    try {
      if (!/\.(db|sqlite|sqlite3)$/i.test(file.name)) throw new Error(`not a database file: ${file.name}`);
      await lab.importIntoCurrent(new Uint8Array(await file.arrayBuffer()));
      setOutcome({ result: null, message: null, ok: true });
      notify('success', 'Database imported successfully');
    } catch (e) {
      console.error('SQL lab: import failed', e);
      notify('error', 'Failed to import database');
    }
  };

  const clearDatabase = async () => {
    setConfirmClear(false);
    if (!lab) return;
    try {
      await lab.clearCurrent();
      setOutcome({ result: null, message: null, ok: true });
      notify('success', 'Database cleared successfully');
    } catch {
      notify('error', 'Failed to clear database');
    }
  };

  const askDelete = (name: string) => {
    if (name === defaultDatabase) notify('error', 'Cannot delete the default database');
    else setToDelete(name);
  };
  const deleteDatabase = async () => {
    const name = toDelete;
    setToDelete(null);
    if (!lab || !name) return;
    try {
      await lab.deleteDatabase(name);
      notify('success', `Database '${name}' deleted successfully`);
    } catch (e) {
      notify('error', `Failed to delete database: ${errorText(e)}`);
    }
  };

  const applySettings = (s: SqlSettings) => {
    setSettings(s);
    writeSettings(localStorage, s);
  };

  const databasesTab = (
    <Stack gap={4} p="xs" data-testid="sql-databases">
      {names.map((name) => (
        <div key={name}>
          <Group gap={4} wrap="nowrap">
            <UnstyledButton
              onClick={() => switchTo(name)}
              aria-pressed={name === current}
              className="sql-database"
              style={{ flex: 1, padding: '4px 8px', borderRadius: 6, fontWeight: name === current ? 700 : 400, background: name === current ? 'var(--mantine-color-blue-light)' : undefined }}
            >
              <ItemLabel icon={<IconDatabase size={iconSize.inline} />} text={name} />
            </UnstyledButton>
            <Tooltip label="Delete Database">
              <ActionIcon variant="subtle" color="red" size="sm" aria-label={`Delete Database ${name}`} onClick={() => askDelete(name)}>
                <IconTrash size={iconSize.inline} />
              </ActionIcon>
            </Tooltip>
          </Group>
          {name === current && (
            <Stack gap={2} ps="lg" pt={2} data-testid="sql-tables">
              {tables.length === 0 ? (
                <Text size="xs" c="dimmed" ps={8}>
                  No tables
                </Text>
              ) : (
                tables.map((t) => (
                  <UnstyledButton key={t} onClick={() => void viewTable(t)} className="sql-table" style={{ padding: '2px 8px', borderRadius: 4 }}>
                    <ItemLabel icon={<IconTable size={iconSize.inline} />} text={t} />
                  </UnstyledButton>
                ))
              )}
            </Stack>
          )}
        </div>
      ))}
    </Stack>
  );

  const recentTab = (
    <Stack gap={2} p="xs" data-testid="sql-history">
      {history.length === 0 ? (
        <Text size="sm" c="dimmed">
          No history
        </Text>
      ) : (
        history.map((q) => (
          <UnstyledButton key={q} onClick={() => pickRecent(q)} title={q} style={{ padding: '4px 8px', borderRadius: 4 }}>
            <Text size="xs" ff="monospace" truncate>
              {historyLabel(q)}
            </Text>
          </UnstyledButton>
        ))
      )}
    </Stack>
  );

  const ready = engine === 'ready';
  return (
    <div className="sql-lab workbench-page">
      <Group component="header" gap="xs" px="sm" py={6} wrap="nowrap" style={{ borderBottom: '1px solid var(--mantine-color-default-border)' }}>
        <ActionIcon variant="subtle" color="gray" onClick={() => router.back()} aria-label="Go Back" title="Go Back">
          <IconArrowLeft size={iconSize.nav} />
        </ActionIcon>
        <Text fw={700} component="h1" size="lg" m={0}>
          SQL Lab
        </Text>
        <Badge variant="light" leftSection={<IconDatabase size={12} />} data-testid="sql-current">
          {current}
        </Badge>
        <span style={{ flex: 1 }} />
        <Button size="xs" color="green" leftSection={<IconPlayerPlay size={iconSize.inline} />} onClick={() => void runQuery()} disabled={!ready || running} title="Run Query (Ctrl+Enter)">
          {running ? 'Running...' : 'Run Query'}
        </Button>
        {running && (
          <Button size="xs" color="red" variant="light" leftSection={<IconPlayerStop size={iconSize.inline} />} onClick={stopQuery}>
            Stop
          </Button>
        )}
        <Button size="xs" variant="default" leftSection={<IconDownload size={iconSize.inline} />} onClick={() => void exportDatabase()} disabled={!ready}>
          Export
        </Button>
        <Button size="xs" variant="default" leftSection={<IconUpload size={iconSize.inline} />} onClick={() => fileInput.current?.click()}>
          Import
        </Button>
        <input
          ref={fileInput}
          type="file"
          accept=".db,.sqlite,.sqlite3"
          hidden
          aria-label="Import database file"
          data-testid="sql-import"
          onChange={(e) => void importDatabase(e.currentTarget.files?.[0])}
        />
        <Button size="xs" variant="default" color="red" leftSection={<IconEraser size={iconSize.inline} />} onClick={() => setConfirmClear(true)} disabled={!ready}>
          Clear Database
        </Button>
        <ActionIcon variant="default" size="lg" aria-label="Settings" title="Settings" onClick={() => setSettingsOpen(true)}>
          <IconSettings size={iconSize.inline} />
        </ActionIcon>
        <ActionIcon
          variant="default"
          size="lg"
          aria-label={isFullScreen ? 'Exit full screen' : 'Full screen'}
          title={isFullScreen ? 'Exit full screen' : 'Full screen'}
          onClick={() => void (isFullScreen ? exitFullScreen() : enterFullScreen()).catch(() => undefined)}
        >
          {isFullScreen ? <IconMinimize size={iconSize.inline} /> : <IconMaximize size={iconSize.inline} />}
        </ActionIcon>
      </Group>

      <div ref={row} style={{ display: 'flex', flex: 1, minHeight: 0 }}>
        <aside aria-label="Databases" style={{ width: `${sideWidth}%`, minWidth: 0, overflow: 'auto', borderInlineEnd: '1px solid var(--mantine-color-default-border)' }}>
          <TabSet
            value={tab}
            onChange={setTab}
            tabs={[
              { value: 'databases', label: `Databases (${names.length})`, icon: <IconDatabase size={iconSize.inline} />, content: databasesTab },
              { value: 'recent', label: 'Recent', icon: <IconHistory size={iconSize.inline} />, content: recentTab },
            ]}
          />
        </aside>
        <div
          role="separator"
          aria-orientation="vertical"
          aria-label="Resize the side list"
          onMouseDown={dragWithin(row.current, 'x', (f) => setSideWidth(Math.min(35, Math.max(24, f * 100))))}
          style={{ width: 5, cursor: 'col-resize', background: 'var(--mantine-color-default-border)' }}
        />
        <div ref={column} style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }}>
          <section style={{ flex: 1, minHeight: 0 }} aria-label="Query editor">
            {engine === 'loading' ? (
              <LoadingState label="Loading the database engine" />
            ) : (
              <CodeMirrorEditor value={query} languageId={0} fontSize={settings.fontSize} onChange={setQuery} extensions={editorExtensions} label="Query" />
            )}
          </section>
          <div
            role="separator"
            aria-orientation="horizontal"
            aria-label="Resize the results"
            onMouseDown={dragWithin(column.current, 'y', (f) => setResultsHeight(Math.min(60, Math.max(20, f * 100))))}
            style={{ height: 5, cursor: 'row-resize', background: 'var(--mantine-color-default-border)' }}
          />
          <section aria-label="Results" style={{ height: `${resultsHeight}%`, minHeight: 0 }}>
            {engine === 'failed' ? (
              <Alert color="red" m="sm" role="alert">
                {engineFailure}
              </Alert>
            ) : (
              <Results {...outcome} />
            )}
          </section>
        </div>
      </div>

      <Stack gap={6} style={{ position: 'fixed', top: 56, insetInlineEnd: 16, zIndex: 300, width: 340 }} aria-live="polite" data-testid="sql-notices">
        {notices.map((n) => (
          <Notification key={n.id} color={n.tone === 'error' ? 'red' : n.tone === 'success' ? 'green' : 'blue'} withCloseButton={false}>
            {n.text}
          </Notification>
        ))}
      </Stack>

      <Dialog
        opened={settingsOpen}
        onClose={() => setSettingsOpen(false)}
        title="Settings"
        actions={
          <>
            <Button variant="default" onClick={() => applySettings(defaultSettings)}>
              Reset to Default
            </Button>
            <Button onClick={() => setSettingsOpen(false)}>Done</Button>
          </>
        }
      >
        <Stack>
          <SelectField
            label="Theme"
            data={[
              { value: 'dark', label: 'Dark' },
              { value: 'light', label: 'Light' },
            ]}
            value={settings.theme}
            allowDeselect={false}
            onChange={(v) => applySettings({ ...settings, theme: v === 'light' ? 'light' : 'dark' })}
          />
          <NumberField
            label="Font Size"
            min={fontSizes.min}
            max={fontSizes.max}
            value={settings.fontSize}
            onChange={(v) => {
              const n = Number(v);
              if (Number.isFinite(n) && n > 0) applySettings({ ...settings, fontSize: clampFontSize(n) });
            }}
          />
        </Stack>
      </Dialog>
      <ConfirmDialog
        opened={confirmClear}
        title="Clear Database"
        message="Are you sure you want to clear all data from the current database? This action cannot be undone."
        confirmLabel="Clear"
        danger
        onConfirm={() => void clearDatabase()}
        onCancel={() => setConfirmClear(false)}
      />
      <ConfirmDialog
        opened={toDelete !== null}
        title="Delete Database"
        message={`Are you sure you want to delete the database '${toDelete ?? ''}'? This action cannot be undone.`}
        confirmLabel="Delete"
        danger
        onConfirm={() => void deleteDatabase()}
        onCancel={() => setToDelete(null)}
      />
    </div>
  );
}
