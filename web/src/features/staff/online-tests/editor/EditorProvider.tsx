// The editor's shared state: the loaded test, the form, the mappings as loaded and as edited, the
// question list and the count of pictures being prepared, with the save that uses them all.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useToast } from '@/components/Toast';
import { useAppSelector } from '@/store/hooks';
import { useQueryState } from '@/lib/routing/queryState';
import { onlineOnly } from '@/features/staff/kit/writes';
import { panelTestKey, testListKey } from '@/features/staff/online-tests/records';
import { fetchEditorTest, createEditorTest, fetchParents, SaveFailed, updateEditorTest, uploadPictures } from '@/features/staff/online-tests/editor/api';
import { ConfirmDialog } from '@/ui';
import { useLeaveGuard } from '@/features/staff/useLeaveGuard';
import { formOf, isUnsaved, newTestForm, noMappings, type EditorForm, type EditorQuestion, type EditorTest, type Mappings } from '@/features/staff/online-tests/editor/model';
import { PictureCounter, pictureBusyText } from '@/features/staff/online-tests/editor/picture';
import {
  anchorOf, createBody, createFailedText, mappingBody, picksInstitute, picturesFailedText, planSave, savedText, sentOrder, tabOf, updateBody,
  updateFailedText, uploadPlan, type EditorTab, type Problem,
} from '@/features/staff/online-tests/editor/save';

export const testListPath = '/panel/online_test';
export const unsavedQuestionsText = 'The questions you added are not saved yet.';
const fiveMinutes = 5 * 60 * 1000;

export interface EditorState {
  testId: string | null;
  loaded: EditorTest | null;
  loading: boolean;
  loadError: unknown;
  retryLoad: () => void;
  form: EditorForm;
  setForm: (patch: Partial<EditorForm>) => void;
  loadedMappings: Mappings;
  mappings: Mappings;
  setMappings: (m: Mappings) => void;
  mappingsChanged: boolean;
  questions: EditorQuestion[];
  setQuestions: (update: (list: EditorQuestion[]) => EditorQuestion[]) => void;
  /** The latest list, for checks made after an await. */
  latestQuestions: () => EditorQuestion[];
  pictures: PictureCounter;
  picturesBusy: boolean;
  editingId: string | null;
  setEditingId: (id: string | null) => void;
  tab: EditorTab;
  setTab: (t: EditorTab) => void;
  readOnly: boolean;
  saving: boolean;
  /** The id of the test just published, while the published screen shows. */
  published: string | null;
  save: (mode: 'save' | 'publish') => Promise<void>;
  /** Asks first when unsaved questions would be lost; true when it asked. */
  askBeforeLeaving: (url: string) => boolean;
}

const EditorContext = createContext<EditorState | null>(null);

export function useEditor(): EditorState {
  const ctx = useContext(EditorContext);
  if (!ctx) throw new Error('EditorProvider is missing');
  return ctx;
}

/** Scrolls a field into the middle of the view and focuses it, trying every 150 ms until it exists. */
export function focusAnchor(id: string, delayMs: number) {
  let tries = 0;
  const attempt = () => {
    const el = document.getElementById(id);
    if (el) {
      el.scrollIntoView({ block: 'center' });
      el.focus();
      return;
    }
    if (++tries < 10) window.setTimeout(attempt, 150);
  };
  window.setTimeout(attempt, delayMs);
}

export function EditorProvider({ children }: { children: ReactNode }) {
  const queryClient = useQueryClient();
  const { showToast } = useToast();
  const user = useAppSelector((s) => s.userData);
  const role = Number(user?.role_id);
  const ownSchool = Number(user?.school_id) || null;
  const [otId, setOtId] = useQueryState('ot_id');
  const [editingId, setEditingIdRaw] = useQueryState('question_id');
  const testId = otId && otId.trim() ? otId.trim() : null;

  const query = useQuery(panelTestKey(testId ?? ''), () => fetchEditorTest(testId as string), {
    enabled: Boolean(testId),
    retry: false,
    staleTime: fiveMinutes,
    cacheTime: fiveMinutes,
    // a refetch would overwrite the edits in the page
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });
  const loaded = testId ? query.data ?? null : null;

  const [form, setFormState] = useState<EditorForm>(() => newTestForm(picksInstitute(role) ? null : ownSchool));
  const [loadedMappings, setLoadedMappings] = useState<Mappings>(noMappings);
  const [mappings, setMappingsState] = useState<Mappings>(noMappings);
  const [mappingsChanged, setMappingsChanged] = useState(false);
  const [questions, setQuestionsState] = useState<EditorQuestion[]>([]);
  const questionsRef = useRef(questions);
  const [tab, setTab] = useState<EditorTab>('test');
  const [busyCount, setBusyCount] = useState(0);
  const pictures = useMemo(() => new PictureCounter(setBusyCount), []);
  const [saving, setSaving] = useState(false);
  const [published, setPublished] = useState<string | null>(null);
  const savingRef = useRef(false);

  const setQuestions = useCallback((update: (list: EditorQuestion[]) => EditorQuestion[]) => {
    questionsRef.current = update(questionsRef.current);
    setQuestionsState(questionsRef.current);
  }, []);

  // each arrival of the test (first load, or the reload after a save) fills the page afresh
  useEffect(() => {
    if (!loaded) return;
    setFormState(formOf(loaded));
    setLoadedMappings(loaded.mappings);
    setMappingsState(loaded.mappings);
    setMappingsChanged(false);
    setQuestions(() => loaded.questions);
  }, [loaded, setQuestions]);

  const readOnly = Boolean(loaded?.ot_is_active);
  // questions only this page holds: every one of a new test (AI ones too), the unsaved ones of a saved test
  const holdsUnsaved = loaded ? questions.some(isUnsaved) : questions.length > 0;
  const guarded = !readOnly && holdsUnsaved;
  const guard = useLeaveGuard(guarded);
  const leaveTo = guard.leave;
  const setForm = useCallback((patch: Partial<EditorForm>) => setFormState((f) => ({ ...f, ...patch })), []);
  const setMappings = useCallback((m: Mappings) => {
    setMappingsState(m);
    setMappingsChanged(true);
  }, []);
  const setEditingId = useCallback((id: string | null) => void setEditingIdRaw(id), [setEditingIdRaw]);

  const fail = useCallback(
    (p: Problem | { message: string; field?: undefined }) => {
      showToast('error', p.message);
      if (!p.field) return;
      const target = tabOf(p.field);
      const changed = target !== tab;
      setTab(target);
      const anchor = anchorOf[p.field];
      if (anchor) focusAnchor(anchor, changed ? 300 : 0);
    },
    [showToast, tab],
  );

  const save = useCallback(
    async (mode: 'save' | 'publish') => {
      if (savingRef.current || readOnly) return;
      if (pictures.busy) {
        showToast('error', pictureBusyText);
        return;
      }
      const publish = mode === 'publish';
      const list = questionsRef.current;
      const plan = planSave({ loaded, form, mappings, mappingsTouched: mappingsChanged, list, role, publish });
      if (plan.problem) return fail(plan.problem);
      const { draftSave, toSend, wantsMapping } = plan;

      savingRef.current = true;
      setSaving(true);
      try {
        const done = await onlineOnly(async () => {
          const mapping = wantsMapping ? mappingBody(mappings, await fetchParents(mappings)) : null;
          return loaded
            ? updateEditorTest(updateBody(loaded, form, { draftSave, publish, mapping }, list), updateFailedText)
            : createEditorTest(createBody(form, mapping, list, publish), createFailedText);
        }, showToast);
        if (!done) return;
        const id = done.testId ?? loaded?.ot_id ?? null;
        const uploads = uploadPlan(sentOrder(toSend), done.questionUrls, done.optionUrls);
        setQuestions(() => []);
        setEditingIdRaw(null);
        if (done.testId && done.testId !== testId) await setOtId(done.testId);
        if (id) void queryClient.invalidateQueries(panelTestKey(id));
        void queryClient.invalidateQueries(testListKey);
        const failed = await uploadPictures(uploads);
        showToast('success', savedText);
        if (failed) showToast('warning', picturesFailedText(failed));
        if (publish && id) setPublished(String(id));
        if (!publish && !form.ot_is_draft && loaded) leaveTo(testListPath);
      } catch (e) {
        fail({ message: e instanceof SaveFailed ? e.message : loaded ? updateFailedText : createFailedText });
      } finally {
        savingRef.current = false;
        setSaving(false);
      }
    },
    [fail, form, leaveTo, loaded, mappings, mappingsChanged, pictures, queryClient, readOnly, role, setEditingIdRaw, setOtId, setQuestions, showToast, testId],
  );

  const value: EditorState = {
    testId,
    loaded,
    loading: Boolean(testId) && query.isLoading,
    loadError: testId ? query.error : null,
    retryLoad: () => void query.refetch(),
    form,
    setForm,
    loadedMappings,
    mappings,
    setMappings,
    mappingsChanged,
    questions,
    setQuestions,
    latestQuestions: () => questionsRef.current,
    pictures,
    picturesBusy: busyCount > 0,
    editingId,
    setEditingId,
    tab,
    setTab,
    readOnly,
    saving,
    published,
    save,
    askBeforeLeaving: (url) => {
      if (guarded) guard.ask(url);
      return guarded;
    },
  };
  return (
    <EditorContext.Provider value={value}>
      {children}
      <ConfirmDialog
        opened={guard.pending !== null}
        title="Discard changes?"
        message={unsavedQuestionsText}
        confirmLabel="Discard"
        cancelLabel="Keep editing"
        danger
        onConfirm={() => guard.pending && guard.leave(guard.pending)}
        onCancel={guard.cancel}
      />
    </EditorContext.Provider>
  );
}
