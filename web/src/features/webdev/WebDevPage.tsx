// The web-development lab: the four files of a project in the editor, a live preview in an
// opaque-origin frame, packages, examples and projects saved on the server.
import { useCallback, useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { useRouter } from 'next/router';
import { ActionIcon, Box, Button, Group, SegmentedControl, Tabs, Text, Tooltip } from '@mantine/core';
import { useMediaQuery } from '@mantine/hooks';
import { EditorView, keymap } from '@codemirror/view';
import type { Extension } from '@codemirror/state';
import { closeBrackets, closeBracketsKeymap } from '@codemirror/autocomplete';
import { html } from '@codemirror/lang-html';
import { css } from '@codemirror/lang-css';
import { sass } from '@codemirror/lang-sass';
import { javascript } from '@codemirror/lang-javascript';
import { readableDracula } from '@/components/editor/dracula';
import { useToast } from '@/components/Toast';
import { CodeMirrorEditor } from '@/components/editor/CodeMirrorEditor';
import { EnrolmentGate } from '@/components/enrolment/EnrolmentGate';
import { ConfirmDialog, usePageTitle } from '@/ui';
import {
  IconArrowLeft, IconBooks, IconDeviceFloppy, IconDownload, IconFileText, IconMaximize, IconMinimize, IconMinus, IconPhoto,
  IconPlus, IconRefresh, IconSettings, IconUpload, iconSize,
} from '@/ui/icons';
import { useFullScreen } from '@/hooks/useFullScreen';
import { decodeTokenPayload, getAuthToken } from '@/lib/auth/token';
import { exportFile, type Notify } from '@/lib/native/fileExport';
import { WebDevApi } from '@/features/webdev/api';
import { demoProject } from '@/features/webdev/demo';
import { type FileName, type ProjectFiles, applyServerCode, fileNames, projectFrom, serverCode, withText, emptyProject } from '@/features/webdev/files';
import { baseName, isPackageName, packageFileName, readPackage, writePackage } from '@/features/webdev/package';
import { defaultTitle, previewDocument } from '@/features/webdev/preview';
import { LabProject, serverState } from '@/features/webdev/project';
import { saveOverBase, type Resolution } from '@/lib/saveRoad';
import { SaveConflictDialog, type SaveConflict } from '@/lib/SaveConflictDialog';
import { threeWayMerge } from '@/lib/workingCopy';
import { lookUntilFound } from '@/lib/lookUntilFound';
import { ScssCompiler, type ScssOutcome } from '@/features/webdev/scss';
import { type Settings, clampFontSize, defaultSettings, keys, labStorage, start, storeFiles, writeSettings } from '@/features/webdev/storage';
import { PreviewFrame } from './PreviewFrame';
import { AssetsDialog, ExamplesDialog, ProjectsDialog, SaveProjectDialog, SettingsDialog, UploadDialog, type Example } from './panels';

export const editDelayMs = 600;
export const resizeDelayMs = 200;
const api = new WebDevApi();
const apple = () => typeof navigator !== 'undefined' && /Mac|iPhone|iPad/.test(navigator.platform ?? '');

type Panel = null | 'save' | 'again' | 'projects' | 'upload' | 'download' | 'reset' | 'examples' | 'assets' | 'settings';

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);
const refused = (e: unknown) => {
  const status = (e as { response?: { status?: unknown } } | null)?.response?.status;
  return typeof status === 'number' && status < 500;
};

function languageOf(name: FileName, autoClose: boolean): Extension {
  switch (name) {
    case 'index.html':
      return html({ autoCloseTags: autoClose });
    case 'style.css':
      return css();
    case 'style.scss':
      return sass();
    default:
      return javascript();
  }
}

function WebDevLab() {
  const router = useRouter();
  const { showToast } = useToast();
  const wide = useMediaQuery('(min-width: 1024px)', true);
  const { enterFullScreen, exitFullScreen, isFullScreen } = useFullScreen();

  const [ready, setReady] = useState(false);
  const [settings, setSettings] = useState<Settings>(defaultSettings);
  const [files, setFiles] = useState<ProjectFiles>(emptyProject);
  const [name, setName] = useState<string | null>(null);
  const [active, setActive] = useState<FileName>('index.html');
  const [panel, setPanel] = useState<Panel>(null);
  const [saving, setSaving] = useState(false);
  const [example, setExample] = useState<Example | null>(null);
  const [narrowView, setNarrowView] = useState<'editor' | 'preview'>('editor');
  const [split, setSplit] = useState(50);
  const [dragging, setDragging] = useState(false);
  // `scss`: the compiled SCSS of a document shown before its compile had finished, once it has
  const [preview, setPreview] = useState<{ text: string; generation: number; scss?: string } | null>(null);
  const [previewTitle, setPreviewTitle] = useState('');
  const [signedIn, setSignedIn] = useState(false);
  const [conflict, setConflict] = useState<(SaveConflict & { title: string }) | null>(null);
  // a first save on its way whose answer this page never got
  const [looking, setLooking] = useState(false);
  // the open project: its files, server id and name, in memory and in the lab's storage keys
  const project = useRef<LabProject | null>(null);

  const toast: Notify = useCallback((type, message, options) => showToast(type, message, options), [showToast]);
  // the open project is the signed-in user's own; the settings are the computer's
  const [owner] = useState(() => String(Number(decodeTokenPayload(getAuthToken())?.user_id) || 0));
  const store = useCallback(() => labStorage(window.localStorage, owner), [owner]);

  // The preview: HTML, CSS and script at once, with the SCSS as its last compile gave it when that
  // was of the same text, else with the last good compiled SCSS until the compile (in a worker,
  // with a time limit) has finished. The newest build wins; older compiles that finish late are
  // dropped. A compile past its time keeps the last good SCSS in the preview.
  const builds = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  const compiler = useRef<ScssCompiler | null>(null);
  const lastGoodScss = useRef('');
  useEffect(() => {
    const c = new ScssCompiler();
    compiler.current = c;
    return () => {
      c.dispose();
      if (compiler.current === c) compiler.current = null;
    };
  }, []);
  const build = useCallback(() => {
    clearTimeout(timer.current);
    const f = project.current?.files;
    const c = compiler.current;
    if (!f || !c) return;
    const mine = ++builds.current;
    const scss = f['style.scss'].value;
    const scssText = (o: ScssOutcome) => (o.ok ? o.css : o.reason === 'timeout' ? lastGoodScss.current : '');
    const known = c.known(scss);
    const shown = known ? scssText(known) : lastGoodScss.current;
    const text = previewDocument({ compiledScss: shown, css: f['style.css'].value, html: f['index.html'].value, js: f['script.js'].value });
    setPreviewTitle('');
    setPreview({ text, generation: mine });
    if (known) return;
    void c.compile(scss).then((outcome) => {
      if (outcome.ok) lastGoodScss.current = outcome.css;
      if (mine !== builds.current || (!outcome.ok && outcome.reason === 'superseded')) return;
      const compiled = scssText(outcome);
      if (compiled !== shown) setPreview((p) => (p && p.generation === mine ? { ...p, scss: compiled } : p));
    });
  }, []);
  const buildLater = useCallback(
    (ms: number) => {
      clearTimeout(timer.current);
      timer.current = setTimeout(build, ms);
    },
    [build],
  );
  useEffect(() => () => clearTimeout(timer.current), []);

  // Another project is open (a server project, a package, an example, the empty one).
  const openProject = useCallback(
    (next: Parameters<LabProject['replace']>[0]) => {
      const p = project.current;
      if (!p) return;
      p.replace(next);
      setFiles(p.files);
      setName(next.name);
      build();
    },
    [build],
  );

  // A failed open leaves the open project as it was.
  const openServerProject = useCallback(
    async (id: string, { byAddress = false, atStart = false }: { byAddress?: boolean; atStart?: boolean } = {}) => {
      const p = project.current;
      if (!p) return;
      const generation = p.generation;
      const failed = (message: string) => {
        toast('error', message);
        if (atStart) build();
      };
      let loaded;
      try {
        loaded = await api.get(id);
      } catch {
        failed('Failed to load project');
        return;
      }
      // another project was opened while this one was on its way
      if (p.generation !== generation) return;
      let next: ProjectFiles;
      try {
        // the server's files only: what was open before is not part of this project
        next = applyServerCode(emptyProject(), loaded.code);
      } catch (e) {
        console.error('web lab: the project could not be read:', e);
        failed('Error loading project');
        return;
      }
      const title = loaded.title || 'Project Name';
      openProject({ files: next, serverId: String(loaded.id ?? id), name: title, storedName: title, byAddress });
      setPanel(null);
      toast('success', 'Project loaded successfully');
    },
    [build, openProject, toast],
  );

  // Start: settings and the restored project, then the route's project once the route is known.
  useEffect(() => {
    if (!router.isReady || ready) return;
    const s = start(store(), demoProject);
    project.current = new LabProject({ files: s.files, serverId: s.id, name: s.name }, store);
    setSettings(s.settings);
    setName(s.name);
    setFiles(s.files);
    setSignedIn(Boolean(getAuthToken()));
    setReady(true);
    if (s.restored) toast('info', 'Your unsaved project was restored.');
    // a first save sent before the page went: looked for in the list, never sent again unasked
    if (!s.id && project.current.creating) setLooking(true);
    else project.current.markCreating(null);
    const id = router.query.id;
    const routeId = Array.isArray(id) ? id[0] : id;
    // a project opened by its address is someone's shared project: it is not saved from here
    if (routeId) void openServerProject(routeId, { byAddress: true, atStart: true });
    else build();
  }, [router.isReady, router.query.id, ready, build, openServerProject, store, toast]);

  // the whole document title (the route table says so), kept by the app's head through re-renders
  usePageTitle(previewTitle || defaultTitle);

  useEffect(() => {
    const onResize = () => buildLater(resizeDelayMs);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, [buildLater]);

  const edit = useCallback(
    (value: string) => {
      const p = project.current;
      if (!p) return;
      p.edit(withText(p.files, active, value));
      setFiles(p.files);
      buildLater(editDelayMs);
    },
    [active, buildLater],
  );

  const changeSettings = (next: Settings) => {
    setSettings(next);
    writeSettings(store(), next);
  };

  // Saving and the server projects.
  /** The server holds `server` after a save of `sent`: the editor shows it, with what was typed meanwhile on top. */
  const showServer = (p: LabProject, sent: ProjectFiles, server: ProjectFiles) => {
    if (same(sent, server)) return;
    const now = p.files;
    p.edit(same(now, sent) ? server : threeWayMerge(sent, now, server).merged);
    setFiles(p.files);
    build();
  };

  /** A project the server has no id for yet: one POST, marked as on its way until it is answered. */
  const create = async (p: LabProject, named: string) => {
    const generation = p.generation;
    const sent = p.files;
    const code = serverCode(sent);
    p.markCreating({ title: named, code });
    let id: string;
    try {
      id = await api.save({ id: '', title: named, code });
    } catch (e) {
      // refused: nothing made; else it may have been made: looked for, never sent again unasked
      if (refused(e) || p.generation !== generation) p.markCreating(null);
      else setLooking(true);
      throw e;
    }
    p.markCreating(null);
    // the saved files are this project's only while it is still the open one
    if (p.generation === generation) {
      p.saved(id, named, sent);
      setName(named);
    }
  };

  /** A save of the open server project over the files its edits started from; false when nothing was written. */
  const update = async (p: LabProject, id: string, named: string, resolution?: Resolution): Promise<boolean> => {
    const generation = p.generation;
    const sent = p.files;
    const base = p.base ?? serverState(sent);
    const result = await saveOverBase<ProjectFiles>({
      base,
      value: sent,
      readCurrent: async () => serverState(applyServerCode(emptyProject(), (await api.get(id)).code)),
      write: async (next) => {
        await api.save({ id, title: named, code: serverCode(next) });
        return serverState(next);
      },
      resolution,
    });
    // Save always writes, also when the server holds these files already
    if (result.status === 'saved' && !result.changed.length) await api.save({ id, title: named, code: serverCode(result.value) });
    if (p.generation !== generation) return true;
    if (result.status === 'conflict') {
      // the sections are the files both changed ("index.html.value" is index.html's)
      const sections = fileNames.filter((n) => result.conflicts.some((c) => c === n || c.startsWith(`${n}.`)));
      setConflict({ changedAt: null, sections, title: named });
      return false;
    }
    if (result.status === 'kept') {
      // the newer files stand where both changed; these edits elsewhere are saved over them
      // (nothing left to write: nothing is said to be saved)
      p.rebase(result.state.value);
      showServer(p, sent, threeWayMerge(base.value, sent, result.state.value).merged);
      return same(p.files, result.state.value) ? false : update(p, id, named);
    }
    p.saved(id, named, result.state.value);
    setName(named);
    showServer(p, sent, result.value);
    return true;
  };

  const post = async (title: string, { resolution, asNew = false }: { resolution?: Resolution; asNew?: boolean } = {}) => {
    const p = project.current;
    if (!p) return;
    const named = title || 'Untitled Project';
    setSaving(true);
    try {
      const id = asNew ? null : p.serverId;
      if (id) {
        if (!(await update(p, id, named, resolution))) return;
      } else {
        await create(p, named);
      }
      setPanel((v) => (v === 'save' || v === 'again' ? null : v));
      toast('success', 'Project saved successfully');
    } catch {
      toast('error', 'Error saving project');
    } finally {
      setSaving(false);
    }
  };
  const answerConflict = (choice: Resolution | 'asNew') => {
    const c = conflict;
    setConflict(null);
    if (!c) return;
    void post(c.title, choice === 'asNew' ? { asNew: true } : { resolution: choice });
  };

  // The first save's project, looked for with waits that double, until it is found.
  useEffect(() => {
    if (!looking) return;
    return lookUntilFound(async (stopped) => {
      const p = project.current;
      const c = p?.creating;
      if (!p || !c || p.serverId) {
        setLooking(false);
        return true;
      }
      const generation = p.generation;
      let found: { id: string; title: string; files: ProjectFiles } | null = null;
      try {
        for (const row of await api.list()) {
          if ((row.title ?? '') !== c.title) continue;
          try {
            const files = applyServerCode(emptyProject(), row.code);
            if (serverCode(files) === c.code) found = { id: String(row.id), title: c.title, files };
          } catch {
            // another project's code that cannot be read
          }
        }
      } catch {
        // looked for again after the wait
      }
      if (stopped() || p.generation !== generation || p.creating?.code !== c.code) return true;
      if (found) {
        p.markCreating(null);
        p.saved(found.id, found.title, found.files);
        setName(found.title);
        setLooking(false);
        return true;
      }
      return false;
    });
  }, [looking]);

  const save = () => {
    const p = project.current;
    if (!signedIn || saving || !p) return;
    if (p.state.byAddress) {
      toast('error', 'You are not authorized to save this project');
      return;
    }
    if (p.serverId) void post(name ?? '');
    else if (p.creating) setPanel('again');
    else setPanel('save');
  };
  const saveRef = useRef(save);
  saveRef.current = save;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((apple() ? e.metaKey : e.ctrlKey) && e.key.toLowerCase() === 's') {
        e.preventDefault();
        saveRef.current();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const loadProjects = useCallback(() => api.list(), []);
  const deleteProject = async (id: string) => {
    try {
      await api.remove(id);
      // the open project is gone from the server: a later Save asks for a name again
      const p = project.current;
      if (p && p.serverId === id) {
        p.forget();
        setName(null);
      }
      toast('success', 'Project deleted successfully');
      return true;
    } catch {
      toast('error', 'Error deleting project');
      return false;
    }
  };

  // Packages.
  const upload = async (chosen: File[]) => {
    if (chosen.length !== 1) {
      if (chosen.length > 1) toast('error', 'Choose one project file.');
      return;
    }
    const [file] = chosen;
    if (!isPackageName(file.name)) {
      toast('error', 'Only .ovx files are allowed.');
      return;
    }
    try {
      const { texts, entries } = await readPackage(file);
      if (entries.length === 0) throw new Error('no project files in the package');
      const p = project.current;
      if (!p) return;
      let next = p.files;
      for (const entry of entries) next = withText(next, entry, texts[entry] ?? '');
      const projectName = baseName(entries[entries.length - 1]);
      if (settings.autosave) storeFiles(store(), next, keys.imported);
      // a package is a project of its own: not the server project that was open
      openProject({ files: next, serverId: null, name: projectName, storedName: projectName });
      setPanel(null);
      toast('success', 'Project uploaded successfully');
    } catch (e) {
      console.error('web lab: the package could not be read:', e);
      toast('error', 'Error processing the file. Please check the format.');
    }
  };

  const download = async () => {
    setPanel(null);
    try {
      const p = project.current;
      if (!p) return;
      const blob = await writePackage(p.files);
      await exportFile(blob, packageFileName(name || 'Project Name'), toast, 'Project downloaded successfully');
      p.store();
    } catch (e) {
      console.error('web lab: download failed:', e);
    }
  };

  const reset = () => {
    setPanel(null);
    openProject({ files: emptyProject(), serverId: null, name: 'Project Name', storedName: null });
    toast('success', 'Project reset successfully');
  };

  const loadExample = async (e: Example) => {
    setExample(null);
    setPanel(null);
    try {
      const r = await fetch(e.path);
      if (!r.ok) throw new Error(`HTTP ${r.status}`);
      const { texts } = await readPackage(await r.arrayBuffer());
      setActive('index.html');
      openProject({ files: projectFrom(texts), serverId: null, name: e.title, storedName: e.title });
      toast('success', 'Example loaded successfully');
    } catch (err) {
      console.error('web lab: example failed:', err);
      toast('error', 'Failed to load example');
    }
  };

  // The divider, dragged between 20 % and 80 %.
  const splitBox = useRef<HTMLDivElement>(null);
  const startDrag = (e: ReactPointerEvent) => {
    e.preventDefault();
    setDragging(true);
    const move = (ev: PointerEvent) => {
      const box = splitBox.current?.getBoundingClientRect();
      if (box && box.width > 0) setSplit(Math.min(80, Math.max(20, ((ev.clientX - box.left) / box.width) * 100)));
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      setDragging(false);
      build();
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };
  const nudge = (delta: number) => {
    setSplit((s) => Math.min(80, Math.max(20, s + delta)));
    build();
  };

  const extensions = useMemo<Extension>(
    () => [
      settings.theme === 'dracula' ? readableDracula : [],
      settings.textWrap ? EditorView.lineWrapping : [],
      settings.autoComplete ? [closeBrackets(), keymap.of(closeBracketsKeymap)] : [],
    ],
    [settings.theme, settings.textWrap, settings.autoComplete],
  );
  const language = useMemo(() => languageOf(active, settings.autoComplete), [active, settings.autoComplete]);

  const editor = (
    <Box style={{ display: 'flex', flexDirection: 'column', minWidth: 0, height: '100%' }}>
      <Tabs id="webdev-files" value={active} onChange={(v) => v && setActive(v as FileName)} variant="outline">
        <Tabs.List>
          {fileNames.map((f) => (
            <Tabs.Tab key={f} value={f}>
              {f}
            </Tabs.Tab>
          ))}
        </Tabs.List>
      </Tabs>
      <Box style={{ flex: 1, minHeight: 0 }} data-testid="webdev-editor" role="tabpanel" id={`webdev-files-panel-${active}`} aria-labelledby={`webdev-files-tab-${active}`}>
        <CodeMirrorEditor key={active} value={files[active].value} language={language} extensions={extensions} fontSize={settings.fontSize} onChange={edit} label={active} />
      </Box>
    </Box>
  );
  const previewPane = (
    <Box style={{ height: '100%', minWidth: 0, background: '#fff' }}>
      {preview ? <PreviewFrame key={preview.generation} text={preview.text} scss={preview.scss} onTitle={setPreviewTitle} inert={dragging} /> : null}
    </Box>
  );

  const fontButton = (delta: number, label: string, icon: JSX.Element) => (
    <Tooltip label={label}>
      <ActionIcon
        variant="default"
        aria-label={label}
        onClick={() => changeSettings({ ...settings, fontSize: clampFontSize(settings.fontSize + delta) })}
        disabled={delta < 0 ? settings.fontSize <= 15 : settings.fontSize >= 37}
      >
        {icon}
      </ActionIcon>
    </Tooltip>
  );

  return (
    <Box className="workbench-page">
      <Group justify="space-between" gap="xs" px="sm" py={6} wrap="wrap" style={{ borderBottom: '1px solid var(--mantine-color-default-border)' }}>
        <Group gap="xs" wrap="nowrap">
          <ActionIcon variant="subtle" color="gray" aria-label="Go Back" onClick={() => router.back()}>
            <IconArrowLeft size={iconSize.header} />
          </ActionIcon>
          <Text fw={600} data-testid="webdev-project-name" truncate>
            {name || 'Project Name'}
          </Text>
        </Group>
        <Group gap={6} wrap="wrap">
          <Button size="xs" leftSection={<IconDeviceFloppy size={iconSize.inline} />} onClick={save} disabled={!signedIn} loading={saving}>
            Save
          </Button>
          <Button size="xs" variant="default" leftSection={<IconFileText size={iconSize.inline} />} onClick={() => setPanel('projects')} disabled={!signedIn}>
            Your Projects
          </Button>
          <Button size="xs" variant="default" leftSection={<IconUpload size={iconSize.inline} />} onClick={() => setPanel('upload')}>
            Upload project
          </Button>
          <Button size="xs" variant="default" leftSection={<IconDownload size={iconSize.inline} />} onClick={() => setPanel('download')}>
            Download project
          </Button>
          <Button size="xs" variant="default" leftSection={<IconRefresh size={iconSize.inline} />} onClick={() => setPanel('reset')}>
            Reset Editor
          </Button>
          <Button size="xs" variant="default" leftSection={<IconBooks size={iconSize.inline} />} onClick={() => setPanel('examples')}>
            Example Projects
          </Button>
          <Button size="xs" variant="default" leftSection={<IconPhoto size={iconSize.inline} />} onClick={() => setPanel('assets')}>
            Available Assets
          </Button>
          {fontButton(-1, 'Smaller font', <IconMinus size={iconSize.inline} />)}
          <Text size="sm" aria-label="Font size" w={24} ta="center">
            {settings.fontSize}
          </Text>
          {fontButton(1, 'Larger font', <IconPlus size={iconSize.inline} />)}
          <Tooltip label="Settings">
            <ActionIcon variant="default" aria-label="Settings" onClick={() => setPanel('settings')}>
              <IconSettings size={iconSize.inline} />
            </ActionIcon>
          </Tooltip>
          <Tooltip label={isFullScreen ? 'Exit full screen' : 'Full screen'}>
            <ActionIcon
              variant="default"
              aria-label={isFullScreen ? 'Exit full screen' : 'Full screen'}
              onClick={() => void (isFullScreen ? exitFullScreen() : enterFullScreen()).catch(() => toast('error', 'Full screen is not available.'))}
            >
              {isFullScreen ? <IconMinimize size={iconSize.inline} /> : <IconMaximize size={iconSize.inline} />}
            </ActionIcon>
          </Tooltip>
        </Group>
      </Group>

      {wide ? (
        <div ref={splitBox} style={{ flex: 1, minHeight: 0, display: 'flex', userSelect: dragging ? 'none' : undefined }}>
          <div style={{ width: `${split}%`, minWidth: 0 }}>{editor}</div>
          <div
            role="separator"
            aria-orientation="vertical"
            aria-label="Resize the editor and the preview"
            aria-valuemin={20}
            aria-valuemax={80}
            aria-valuenow={Math.round(split)}
            tabIndex={0}
            onPointerDown={startDrag}
            onKeyDown={(e) => {
              if (e.key === 'ArrowLeft') nudge(-5);
              if (e.key === 'ArrowRight') nudge(5);
            }}
            style={{ width: 6, cursor: 'col-resize', background: 'var(--mantine-color-default-border)', flex: 'none' }}
          />
          <div style={{ flex: 1, minWidth: 0 }}>{previewPane}</div>
        </div>
      ) : (
        <Box style={{ flex: 1, minHeight: 0, display: 'flex', flexDirection: 'column' }}>
          <SegmentedControl
            m="xs"
            value={narrowView}
            onChange={(v) => setNarrowView(v as 'editor' | 'preview')}
            data={[
              { value: 'editor', label: 'Editor' },
              { value: 'preview', label: 'Preview' },
            ]}
          />
          <Box style={{ flex: 1, minHeight: 0 }}>{narrowView === 'editor' ? editor : previewPane}</Box>
        </Box>
      )}

      <SaveProjectDialog opened={panel === 'save'} busy={saving} onClose={() => setPanel(null)} onSave={(n) => void post(n)} />
      <ConfirmDialog
        opened={panel === 'again'}
        title="Save Project"
        message="The first save may still be on its way. Create it again?"
        confirmLabel="Create it again"
        onConfirm={() => {
          project.current?.markCreating(null);
          setLooking(false);
          setPanel('save');
        }}
        onCancel={() => setPanel(null)}
      />
      <SaveConflictDialog
        conflict={conflict}
        thing="project"
        busy={saving}
        onChoose={answerConflict}
        onClose={() => setConflict(null)}
        extra={
          <Button variant="default" onClick={() => answerConflict('asNew')} disabled={saving}>
            Save mine as a new project
          </Button>
        }
      />
      <ProjectsDialog
        opened={panel === 'projects'}
        onClose={() => setPanel(null)}
        load={loadProjects}
        onOpen={(id) => void openServerProject(id)}
        onDelete={deleteProject}
      />
      <UploadDialog opened={panel === 'upload'} onClose={() => setPanel(null)} onFiles={(f) => void upload(f)} />
      <ConfirmDialog
        opened={panel === 'download'}
        title="Download project"
        message="Are you sure you want to download your current working project? All of your data will be zipped and downloaded in one file."
        confirmLabel="Download"
        onConfirm={() => void download()}
        onCancel={() => setPanel(null)}
      />
      <ConfirmDialog
        opened={panel === 'reset'}
        title="Reset Editor"
        message="Are you sure you want to reset your code editor? You can lose your code, please save the project before resetting it."
        confirmLabel="Reset"
        danger
        onConfirm={reset}
        onCancel={() => setPanel(null)}
      />
      <ExamplesDialog opened={panel === 'examples' && !example} onClose={() => setPanel(null)} onChoose={setExample} />
      <ConfirmDialog
        opened={example !== null}
        title="Load Example"
        message="Loading this example will replace your current code. Please save your work before proceeding. Do you want to continue?"
        confirmLabel="Load"
        onConfirm={() => example && void loadExample(example)}
        onCancel={() => setExample(null)}
      />
      <AssetsDialog opened={panel === 'assets'} onClose={() => setPanel(null)} onCopyFailed={() => toast('error', 'Failed to copy image')} />
      <SettingsDialog
        opened={panel === 'settings'}
        onClose={() => setPanel(null)}
        settings={settings}
        onChange={changeSettings}
        onDefaults={() => changeSettings(defaultSettings)}
      />
    </Box>
  );
}

export default function WebDevPage() {
  return (
    <EnrolmentGate>
      <WebDevLab />
    </EnrolmentGate>
  );
}
