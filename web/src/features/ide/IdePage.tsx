// The desktop IDE: one program in one of eight languages, its console, runs on this computer,
// drafts, projects and their sync with the account. The page holds the state and what each
// action does; the toolbar, the editor and console panes and the dialogs only show it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useRouter } from 'next/router';
import { useToast } from '@/components/Toast';
import { labGateScreen, useLearnerEnrolment } from '@/components/enrolment/EnrolmentGate';
import { usePageTitle } from '@/ui';
import { getAuthToken } from '@/lib/auth/token';
import { connectivity } from '@/lib/cache/connectivity';
import { hasBridge } from '@/lib/native/bridge';
import { homePath } from '@/lib/session';
import { useAppSelector } from '@/store/hooks';
import { drafts, languageDraftKey, meaningful, projectDraftKey } from './drafts';
import { ideErrorText, statusOf } from './errors';
import { canonicalLanguageId, lookupLanguage, templateFor, unopenableMessage, type IdeLanguage } from './languages';
import { ideProjectStore, type ProjectRow } from './projectStore';
import { ideSync, userIdOf } from './sync';
import { IdeSyncApi } from './syncApi';
import { contentFingerprint, copyName, decodeSourceValue, entityWarning, hasEntityLikeText } from './text';
import { tsChecker } from './tsChecker';
import { ConsolePane } from './ConsolePane';
import type { SaveDialogValues } from './dialogs';
import { EditorPane } from './EditorPane';
import { IdeDialogs, type Prompt, type SaveDialogState } from './IdeDialogs';
import { IdeToolbar } from './IdeToolbar';
import { useProgramRun } from './useProgramRun';

interface Snapshot {
  local_id: string;
  code: string;
  stdin: string;
  language_id: number;
}

const apple = () => typeof navigator !== 'undefined' && /Mac|iPhone|iPad/.test(navigator.platform ?? '');
const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v);
const api = new IdeSyncApi();

function session() {
  const token = getAuthToken();
  return { token, userId: userIdOf(token) };
}

function useNative(): boolean {
  const [native, setNative] = useState(false);
  useEffect(() => {
    if (hasBridge()) {
      setNative(true);
      return;
    }
    const a = setTimeout(() => {
      if (hasBridge()) setNative(true);
    }, 100);
    const b = setTimeout(() => {
      if (hasBridge()) setNative(true);
    }, 500);
    return () => {
      clearTimeout(a);
      clearTimeout(b);
    };
  }, []);
  return native;
}

export default function IdePage() {
  usePageTitle('Compilers');
  const router = useRouter();
  const userData = useAppSelector((s) => s.userData);
  const { showToast } = useToast();
  const toast = useCallback((type: 'success' | 'error' | 'info' | 'warning', message: string) => showToast(type, message), [showToast]);
  // known from the first render (the page runs only in the browser): a user id that arrives a
  // render later would open the asked-for project a second time
  const [{ userId }, setSession] = useState(() => ({ userId: session().userId }));
  useEffect(() => {
    const s = session();
    setSession({ userId: s.userId });
  }, [router.asPath]);
  const enrolled = useLearnerEnrolment();
  const native = useNative();

  const [languageId, setLanguageId] = useState(71);
  const [code, setCode] = useState('');
  const [stdin, setStdin] = useState('');
  const [project, setProject] = useState<ProjectRow | null>(null);
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  const [viewingName, setViewingName] = useState<string | null>(null);
  const [fontSize, setFontSize] = useState(18);
  const [split, setSplit] = useState(45);
  const [installFor, setInstallFor] = useState<IdeLanguage | null>(null);
  const [saveDialog, setSaveDialog] = useState<SaveDialogState | null>(null);
  const [myCodes, setMyCodes] = useState(false);
  const [prompt, setPrompt] = useState<Prompt | null>(null);
  const [reload, setReload] = useState(0);

  const language = lookupLanguage(languageId);
  const dirty = !!project && !!snapshot && (code !== snapshot.code || stdin !== snapshot.stdin);
  const dialogOpen = !!installFor || !!saveDialog || myCodes || !!prompt;

  const state = useRef({ code, stdin, project, snapshot, languageId, userId, dirty, viewingName });
  state.current = { code, stdin, project, snapshot, languageId, userId, dirty, viewingName };
  const openGen = useRef(0);
  const openKey = useRef<string | null>(null);
  const fromNew = useRef(false);
  const autosaveOff = useRef(false);
  const pendingDraft = useRef<{ key: string; code: string; timer: ReturnType<typeof setTimeout> } | null>(null);
  const baseSet = useRef<string | null>(null);
  const afterSave = useRef<(() => void) | null>(null);

  const { consoleRows, runner, startRun, runChecked, onInput } = useProgramRun({ native, state, toast, needsCompiler: setInstallFor });

  const lang = Number(one(router.query.lang as string | string[] | undefined));
  const local = one(router.query.local as string | string[] | undefined);
  const id = one(router.query.id as string | string[] | undefined);

  useEffect(() => {
    if (router.isReady && !one(router.query.lang as any)) void router.replace(homePath(userData));
  }, [router.isReady]); // eslint-disable-line react-hooks/exhaustive-deps

  // Drafts

  const draftKey = () => {
    const s = state.current;
    if (s.project && s.userId > 0) return projectDraftKey(s.userId, s.project.local_id);
    return languageDraftKey(s.userId, s.languageId);
  };
  const flushDraft = () => {
    const p = pendingDraft.current;
    if (!p) return;
    clearTimeout(p.timer);
    pendingDraft.current = null;
    drafts.write(p.key, p.code);
  };
  const cancelDraft = () => {
    if (pendingDraft.current) clearTimeout(pendingDraft.current.timer);
    pendingDraft.current = null;
  };
  useEffect(() => {
    window.addEventListener('beforeunload', flushDraft);
    return () => {
      window.removeEventListener('beforeunload', flushDraft);
      flushDraft();
    };
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const onEdit = (next: string) => {
    setCode(next);
    const s = state.current;
    if (autosaveOff.current || (s.project && s.userId === 0)) return;
    const key = draftKey();
    if (pendingDraft.current && pendingDraft.current.key !== key) flushDraft();
    if (pendingDraft.current) clearTimeout(pendingDraft.current.timer);
    pendingDraft.current = { key, code: next, timer: setTimeout(flushDraft, 600) };
  };

  useEffect(() => {
    if (!dirty || !project || !snapshot || userId === 0) return;
    const key = projectDraftKey(userId, project.local_id);
    if (baseSet.current === key) return;
    baseSet.current = key;
    if (drafts.base(key) === null) drafts.setBase(key, contentFingerprint(snapshot.code, snapshot.stdin));
  }, [dirty, project, snapshot, userId]);

  useEffect(() => {
    ideSync.setOpenProject(project?.local_id ?? null, dirty);
  }, [project, dirty]);
  useEffect(() => () => ideSync.setOpenProject(null, false), []);

  // Opening

  const navigate = (query: Record<string, string>, push = false) => {
    const next = { pathname: '/virtual_labs/ide', query };
    void (push ? router.push(next, undefined, { shallow: true }) : router.replace(next, undefined, { shallow: true }));
  };

  const fresh = (languageIdNow: number, byNew: boolean) => {
    setProject(null);
    setSnapshot(null);
    setStdin('');
    autosaveOff.current = false;
    const key = languageDraftKey(userId, languageIdNow);
    let draft = drafts.get(key);
    if (userId > 0) {
      const signedOutKey = languageDraftKey(0, languageIdNow);
      const signedOut = drafts.get(signedOutKey);
      if (meaningful(signedOut, languageIdNow) && !meaningful(draft, languageIdNow)) {
        drafts.write(key, signedOut!);
        drafts.remove(signedOutKey);
        draft = signedOut;
      }
    }
    const template = templateFor(languageIdNow);
    if (byNew) {
      if (meaningful(draft, languageIdNow)) {
        setCode(draft!);
        setPrompt({
          kind: 'unsaved',
          name: 'Untitled',
          onDontSave: () => {
            setPrompt(null);
            drafts.remove(key);
            setCode(template);
          },
          onSave: () => {
            setPrompt(null);
            afterSave.current = () => fresh(languageIdNow, false);
            void save();
          },
        });
      } else {
        drafts.remove(key);
        setCode(template);
      }
      return;
    }
    setCode(draft !== null && draft.trim() !== '' ? draft : template);
  };

  const keepBothDraft = async (row: ProjectRow, draftCode: string, parked: boolean) => {
    const key = projectDraftKey(userId, row.local_id);
    const ownerless = row.user_id === null;
    try {
      const saved = await ideProjectStore.saveProject({
        user_id: userId,
        language_id: row.language_id,
        project_name: copyName(row.project_name),
        code: draftCode,
        stdin: row.stdin,
        keep_on_device: ownerless ? true : row.keep_on_device,
        sync_enabled: ownerless ? false : row.sync_enabled,
        claimed_from: ownerless ? row.local_id : undefined,
      });
      if (parked) drafts.removeParked(key);
      else drafts.remove(key);
      toast('info', `Your unsaved changes to "${row.project_name}" were made before it changed, so they were saved as "${saved.project_name}".`);
      if (saved.sync_enabled) void ideSync.syncPending({ mode: 'save' });
    } catch (e) {
      if (!parked) drafts.park(key, { code: draftCode, base: drafts.base(key) });
      toast(
        'error',
        ideErrorText(e, "Could not keep your unsaved changes as a separate project. They are kept, and you'll be asked again when you open this project."),
      );
    }
  };

  const openStored = async (row: ProjectRow, gen: number) => {
    setProject(row);
    setSnapshot({ local_id: row.local_id, code: row.code, stdin: row.stdin, language_id: row.language_id });
    setStdin(row.stdin);
    baseSet.current = null;
    autosaveOff.current = false;
    if (userId === 0) {
      setCode(row.code);
      return;
    }
    const key = projectDraftKey(userId, row.local_id);
    const d = drafts.get(key);
    const b = drafts.base(key);
    const p = drafts.parked(key);
    const fp = contentFingerprint(row.code, row.stdin);
    const draftState = d === null || d === row.code ? 'none' : b === fp ? 'restore' : 'changed';
    if (draftState === 'restore') {
      setCode(d!);
      toast('info', 'Restored your unsaved changes to this project');
    } else {
      setCode(row.code);
      if (draftState === 'none') drafts.remove(key);
    }
    let pending: { code: string; parked: boolean } | null = null;
    if (p && draftState !== 'none') await keepBothDraft(row, p.code, true);
    if (p && draftState === 'none') pending = { code: p.code, parked: true };
    if (draftState === 'changed') pending = { code: d!, parked: false };
    if (!pending || gen !== openGen.current) return;
    const { conflict_policy } = await ideProjectStore.getSettings(userId);
    const draft = pending;
    if (conflict_policy === 'prefer_device') {
      setCode(draft.code);
      drafts.setBase(key, fp);
      drafts.write(key, draft.code);
      if (draft.parked) drafts.removeParked(key);
      toast('info', 'Restored your unsaved changes. Saving replaces the newer version of this project.');
    } else if (conflict_policy === 'ask') {
      setPrompt({
        kind: 'conflict',
        type: 'draft',
        name: row.project_name,
        onChoose: (choice) => {
          setPrompt(null);
          if (choice === 'keepBoth') void keepBothDraft(row, draft.code, draft.parked);
          else if (choice === 'keepMine') {
            setCode(draft.code);
            drafts.setBase(key, fp);
            drafts.write(key, draft.code);
            if (draft.parked) drafts.removeParked(key);
          } else if (choice === 'discard') {
            if (draft.parked) drafts.removeParked(key);
            else drafts.remove(key);
          } else {
            if (!draft.parked) drafts.park(key, { code: draft.code, base: drafts.base(key) });
            toast('info', `Your earlier changes to "${row.project_name}" are kept. You'll be asked again when you next open it.`);
          }
        },
      });
    } else {
      await keepBothDraft(row, draft.code, draft.parked);
    }
  };

  useEffect(() => {
    if (!router.isReady || !Number.isFinite(lang) || !lang) return;
    const key = [userId, lang, local ?? (id ? `id:${id}` : ''), reload].join('|');
    if (openKey.current === key) return;
    openKey.current = key;
    const gen = ++openGen.current;
    const byNew = fromNew.current;
    fromNew.current = false;
    flushDraft();
    const canonical = canonicalLanguageId(lang);
    setLanguageId(canonical);
    setPrompt((p) => (p?.kind === 'conflict' ? null : p));
    setViewingName(null);
    consoleRows.clear();
    void (async () => {
      if (id) {
        autosaveOff.current = true;
        setProject(null);
        setSnapshot(null);
        if (!getAuthToken()) {
          toast('error', 'Sign in to open this project.');
          fresh(canonical, false);
          return;
        }
        try {
          const body: any = await api.project(id);
          if (gen !== openGen.current) return;
          const data = body?.data;
          if (!data || typeof data.source_value !== 'string') throw new Error('Unexpected response from the server');
          setViewingName(String(data.project_name ?? ''));
          setStdin(typeof data.stdin_value === 'string' ? data.stdin_value : '');
          setCode(decodeSourceValue(data.source_value));
        } catch (e) {
          if (gen !== openGen.current) return;
          const status = statusOf(e);
          const text =
            status === 401
              ? 'Sign in to open this project.'
              : status === 404
                ? 'This project no longer exists.'
                : e instanceof Error && e.message === 'Unexpected response from the server'
                  ? e.message
                  : ideErrorText(e, "Couldn't open this project. Please try again.");
          toast('error', text);
          fresh(canonical, false);
        }
        return;
      }
      if (local) {
        let row: ProjectRow | null = null;
        try {
          row = await ideProjectStore.getProject(local);
        } catch (e) {
          console.error('[IDE]', e);
        }
        if (gen !== openGen.current) return;
        const mine = row && (row.user_id === null || row.user_id === userId);
        if (row && mine && !row.pending_delete && !row.code_cleared) {
          await openStored(row, gen);
          return;
        }
        toast(
          'error',
          row && row.user_id === userId && row.code_cleared && !row.pending_delete
            ? 'This project is on your account. Open it from My Codes while online.'
            : 'Project not found',
        );
        fresh(canonical, false);
        openKey.current = [userId, lang, '', reload].join('|');
        navigate({ lang: String(lang) });
        return;
      }
      fresh(canonical, byNew);
    })();
  }, [router.isReady, lang, local, id, userId, reload]); // eslint-disable-line react-hooks/exhaustive-deps

  // Store changes of the open project

  useEffect(() => {
    return ideProjectStore.subscribe(async (ids) => {
      const s = state.current;
      if (!s.project || !ids.includes(s.project.local_id)) return;
      const row = await ideProjectStore.getProject(s.project.local_id);
      const cur = state.current;
      if (!cur.project || cur.project.local_id !== s.project.local_id) return;
      if (!row || (row.pending_delete && row.sync_status !== 'conflict') || (row.user_id !== null && row.user_id !== cur.userId)) {
        setProject(null);
        setSnapshot(null);
        openKey.current = [cur.userId, cur.languageId, '', reload].join('|');
        navigate({ lang: String(cur.languageId) });
        toast('warning', `"${cur.project.project_name}" is no longer saved. Save it again to keep it.`);
        return;
      }
      if (canonicalLanguageId(row.language_id) !== canonicalLanguageId(cur.project.language_id) && !cur.dirty) {
        const l = lookupLanguage(row.language_id);
        if (!l.openable) {
          setProject(null);
          setSnapshot(null);
          toast('warning', `"${row.project_name}" was changed to ${l.displayName} on the website, which the desktop app can't open. Its code is still in the editor.`);
        } else {
          navigate({ lang: String(l.id), local: row.local_id });
          toast('info', `"${row.project_name}" was changed to ${l.name} on the website`);
        }
        return;
      }
      setProject(row);
      if (cur.snapshot && (row.code !== cur.snapshot.code || row.stdin !== cur.snapshot.stdin) && !cur.dirty && !row.code_cleared) {
        setSnapshot({ local_id: row.local_id, code: row.code, stdin: row.stdin, language_id: row.language_id });
        setCode(row.code);
        setStdin(row.stdin);
      }
    });
  }, [reload]); // eslint-disable-line react-hooks/exhaustive-deps

  // Saving

  const savedToast = (saved: ProjectRow, previousCode: string | null) => {
    let text = saved.sync_enabled ? (saved.keep_on_device ? 'Saved on this device' : 'Saved') : 'Saved on this device';
    if (saved.sync_enabled) text += connectivity.isOnline() ? ' · syncing with your account' : " · will sync with your account when you're online";
    toast('success', text);
    if (saved.sync_enabled && hasEntityLikeText(saved.code) && !(previousCode !== null && hasEntityLikeText(previousCode))) {
      toast('warning', entityWarning(saved.project_name));
    }
    if (saved.sync_enabled) void ideSync.syncPending({ mode: 'save' });
  };

  const finishSave = (saved: ProjectRow, previousCode: string | null) => {
    cancelDraft();
    const s = state.current;
    if (s.project && s.userId > 0) drafts.remove(projectDraftKey(s.userId, s.project.local_id));
    else drafts.remove(languageDraftKey(s.userId, s.languageId));
    drafts.remove(projectDraftKey(s.userId, saved.local_id));
    setProject(saved);
    setSnapshot({ local_id: saved.local_id, code: saved.code, stdin: saved.stdin, language_id: saved.language_id });
    setViewingName(null);
    autosaveOff.current = false;
    baseSet.current = null;
    openKey.current = [s.userId, s.languageId, saved.local_id, reload].join('|');
    navigate({ lang: String(s.languageId), local: saved.local_id });
    savedToast(saved, previousCode);
    const next = afterSave.current;
    afterSave.current = null;
    next?.();
  };

  const openSaveDialog = async (mode: 'save' | 'saveAs') => {
    const s = state.current;
    let defaultSync = false;
    try {
      defaultSync = (await ideProjectStore.getSettings(s.userId)).default_sync;
    } catch {
      // default off
    }
    const p = s.project;
    const own = !!p && p.user_id === s.userId;
    const name = p ? (mode === 'saveAs' ? copyName(p.project_name) : p.project_name) : s.viewingName ?? '';
    setSaveDialog({ mode, initial: { name, keepOnDevice: !(own && !p!.keep_on_device), sync: own ? p!.sync_enabled : defaultSync } });
  };

  const overwrite = async (stored: ProjectRow) => {
    const s = state.current;
    const saved = await ideProjectStore.saveProject({
      local_id: stored.local_id,
      user_id: s.userId,
      language_id: s.languageId,
      project_name: stored.project_name,
      code: s.code,
      stdin: s.stdin,
      keep_on_device: stored.keep_on_device,
      sync_enabled: stored.sync_enabled,
    });
    finishSave(saved, stored.code);
  };

  const keepBothSave = async (stored: ProjectRow) => {
    const s = state.current;
    const saved = await ideProjectStore.saveProject({
      user_id: s.userId,
      language_id: s.languageId,
      project_name: copyName(stored.project_name),
      code: s.code,
      stdin: s.stdin,
      keep_on_device: stored.keep_on_device,
      sync_enabled: stored.sync_enabled,
    });
    toast('info', `"${stored.project_name}" changed while you were editing, so your version was saved as "${saved.project_name}".`);
    finishSave(saved, null);
  };

  const save = async () => {
    const s = state.current;
    if (!s.userId) {
      afterSave.current = null;
      toast('error', 'Sign in to save projects');
      return;
    }
    try {
      const stored = s.project ? await ideProjectStore.getProject(s.project.local_id) : null;
      if (!s.project || s.project.user_id !== s.userId || !stored || stored.pending_delete) {
        await openSaveDialog('save');
        return;
      }
      if (!s.dirty) {
        afterSave.current = null;
        toast('info', 'No changes to save');
        return;
      }
      const snap = s.snapshot!;
      const moved = stored.code !== snap.code || stored.stdin !== snap.stdin || stored.language_id !== snap.language_id;
      const editorDiffers = s.code !== stored.code || s.stdin !== stored.stdin;
      if (moved && editorDiffers && !stored.code_cleared) {
        const { conflict_policy } = await ideProjectStore.getSettings(s.userId);
        if (conflict_policy === 'ask') {
          setPrompt({
            kind: 'conflict',
            type: 'save',
            name: stored.project_name,
            onChoose: (choice) => {
              setPrompt(null);
              const failed = (e: unknown) => toast('error', ideErrorText(e, 'Could not save the project. Please try again.'));
              if (choice === 'keepBoth') keepBothSave(stored).catch(failed);
              else if (choice === 'keepMine') overwrite(stored).catch(failed);
              else if (choice === 'discard') {
                afterSave.current = null;
                drafts.remove(projectDraftKey(s.userId, stored.local_id));
                setSnapshot({ local_id: stored.local_id, code: stored.code, stdin: stored.stdin, language_id: stored.language_id });
                setCode(stored.code);
                setStdin(stored.stdin);
                setProject(stored);
              } else {
                afterSave.current = null;
                const key = projectDraftKey(s.userId, stored.local_id);
                drafts.park(key, { code: s.code, base: drafts.base(key) });
              }
            },
          });
          return;
        }
        if (conflict_policy === 'prefer_device') await overwrite(stored);
        else await keepBothSave(stored);
        return;
      }
      await overwrite(stored);
    } catch (e) {
      afterSave.current = null;
      toast('error', ideErrorText(e, 'Could not save the project. Please try again.'));
    }
  };

  const submitSaveDialog = async (v: SaveDialogValues) => {
    const s = state.current;
    const mode = saveDialog?.mode ?? 'save';
    if (mode === 'saveAs' && !s.userId) {
      toast('error', 'Sign in to save projects');
      return;
    }
    try {
      const ownerless = s.project && s.project.user_id === null ? s.project.local_id : null;
      const saved = await ideProjectStore.saveProject({
        user_id: s.userId,
        language_id: s.languageId,
        project_name: v.name,
        code: s.code,
        stdin: s.stdin,
        keep_on_device: v.keepOnDevice,
        sync_enabled: v.sync,
        claimed_from: ownerless,
      });
      const settings = await ideProjectStore.getSettings(s.userId);
      if (settings.default_sync !== v.sync) await ideProjectStore.setSettings(s.userId, { default_sync: v.sync });
      setSaveDialog(null);
      finishSave(saved, null);
    } catch (e) {
      toast('error', ideErrorText(e, 'Could not save the project. Please try again.'));
    }
  };

  // Leaving

  const leave = (go: () => void) => {
    const s = state.current;
    if (!(s.dirty && s.project)) {
      go();
      return;
    }
    setPrompt({
      kind: 'unsaved',
      name: s.project.project_name,
      onDontSave: () => {
        setPrompt(null);
        cancelDraft();
        drafts.remove(projectDraftKey(s.userId, s.project!.local_id));
        go();
      },
      onSave: () => {
        setPrompt(null);
        afterSave.current = go;
        void save();
      },
    });
  };

  const onNew = () => {
    flushDraft();
    leave(() => {
      fromNew.current = true;
      setReload((r) => r + 1);
      navigate({ lang: String(state.current.languageId) }, true);
    });
  };

  const onLanguage = (l: IdeLanguage) => {
    if (l.id === languageId && !project && !viewingName) return;
    leave(() => navigate({ lang: String(l.id) }, true));
  };

  const onOpenFromMyCodes = (row: { local_id: string; language_id: number; project_name: string }) => {
    const l = lookupLanguage(row.language_id);
    if (!l.openable) {
      toast('warning', unopenableMessage(row.project_name, row.language_id));
      return;
    }
    setMyCodes(false);
    leave(() => {
      if (l.id !== languageId) toast('info', `Switched to ${l.name} to open "${row.project_name}"`);
      navigate({ lang: String(l.id), local: row.local_id }, true);
    });
  };

  // TypeScript warm-up
  const warmed = useRef(false);
  useEffect(() => {
    if (!native || languageId !== 74 || warmed.current) return;
    warmed.current = true;
    tsChecker.check('').catch(() => {
      warmed.current = false;
    });
  }, [native, languageId]);

  // Keyboard
  const keys = useRef({ run: startRun, save, dialogOpen });
  keys.current = { run: startRun, save, dialogOpen };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const mod = apple() ? e.metaKey : e.ctrlKey;
      if (!mod) return;
      if (e.key === 's' || e.key === 'S') {
        e.preventDefault();
        if (!keys.current.dialogOpen) void keys.current.save();
      } else if (e.key === 'Enter' && !keys.current.dialogOpen) {
        e.preventDefault();
        void keys.current.run();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const row = useRef<HTMLDivElement>(null);

  const gate = labGateScreen(enrolled);
  if (gate) return gate;

  const shownName = project?.project_name ?? viewingName ?? 'Untitled';
  const saveShortcut = apple() ? '⌘S' : 'Ctrl+S';
  return (
    <div className="ide-page workbench-page" style={{ background: '#fff', color: '#111' }}>
      <IdeToolbar
        shownName={shownName}
        ext={language.ext}
        dirty={dirty}
        project={project}
        saveShortcut={saveShortcut}
        runner={runner}
        onBack={() => router.back()}
        onFontSize={setFontSize}
        onNew={onNew}
        onSave={() => void save()}
        onSaveAs={() => (userId ? void openSaveDialog('saveAs') : toast('error', 'Sign in to save projects'))}
        onMyCodes={() => (userId ? setMyCodes(true) : toast('error', 'Sign in to save projects'))}
        onRun={() => void startRun()}
      />
      <div style={{ display: 'flex', flex: 1, minHeight: 0 }} ref={row}>
        <EditorPane languageId={languageId} code={code} fontSize={fontSize} onLanguage={onLanguage} onEdit={onEdit} />
        <ConsolePane row={row} split={split} onSplit={setSplit} buffer={consoleRows} runner={runner} onInput={onInput} />
      </div>
      <IdeDialogs
        installFor={installFor}
        onInstallClose={() => setInstallFor(null)}
        onInstalled={(l) => {
          setInstallFor(null);
          setTimeout(() => void runChecked(l), 500);
        }}
        saveDialog={saveDialog}
        code={code}
        stdin={stdin}
        onSaveCancel={() => {
          afterSave.current = null;
          setSaveDialog(null);
        }}
        onSaveSubmit={submitSaveDialog}
        myCodes={myCodes}
        userId={userId}
        openLocalId={project?.local_id ?? null}
        languageId={languageId}
        notify={toast}
        onOpen={onOpenFromMyCodes}
        onMyCodesClose={() => setMyCodes(false)}
        saveShortcut={saveShortcut}
        prompt={prompt}
        onPromptCancel={() => setPrompt(null)}
      />
    </div>
  );
}
