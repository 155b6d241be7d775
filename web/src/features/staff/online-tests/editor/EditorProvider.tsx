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
import { threeWayMerge } from '@/lib/workingCopy';
import { conflictSections, type Resolution } from '@/lib/saveRoad';
import { SaveConflictDialog, type SaveConflict } from '@/lib/SaveConflictDialog';
import { useLeaveGuard } from '@/features/staff/useLeaveGuard';
import { formOf, newTestForm, noMappings, type EditorForm, type EditorQuestion, type EditorTest, type Mappings } from '@/features/staff/online-tests/editor/model';
import { arrive, type Known } from '@/features/staff/online-tests/editor/arrival';
import { PictureCounter, pictureBusyText } from '@/features/staff/online-tests/editor/picture';
import {
  anchorOf, createBody, createFailedText, mappingBody, picksInstitute, picturesFailedText, planSave, savedText, sentOrder, tabOf, unsavedWork,
  updateBody, updateFailedText, uploadPlan, type EditorTab, type Problem,
} from '@/features/staff/online-tests/editor/save';
import type { ServerId } from '@/features/online-tests/serverId';

export const testListPath = '/panel/online_test';
export const unsavedQuestionsText = 'The questions you added are not saved yet.';
export const unsavedChangesText = 'Your changes to this test are not saved yet.';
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
  /** Asks first when unsaved questions or changes would be lost; true when it asked. */
  askBeforeLeaving: (url: string) => boolean;
}

const EditorContext = createContext<EditorState | null>(null);

export function useEditor(): EditorState {
  const ctx = useContext(EditorContext);
  if (!ctx) throw new Error('EditorProvider is missing');
  return ctx;
}

/**
 * What the question cards need, apart from their own question: it changes only when the test
 * arrives, the edited question changes or the test turns read-only, so a keystroke in the title
 * or in one question renders that one card and no other.
 */
export interface CardsState {
  testId: string | null;
  /** The test's id in the type the server sent it. */
  testServerId: ServerId | null;
  readOnly: boolean;
  editingId: string | null;
  setEditingId: (id: string | null) => void;
  setQuestions: (update: (list: EditorQuestion[]) => EditorQuestion[]) => void;
  latestQuestions: () => EditorQuestion[];
  pictures: PictureCounter;
  /** The edit card says whether it holds changes, for the question before leaving. */
  setEditDirty: (dirty: boolean) => void;
  /** Edits made to a question while its save was on its way: the card opens with them. */
  editsOf: (id: string) => EditorQuestion | undefined;
}

const CardsContext = createContext<CardsState | null>(null);

/**
 * Fences the question list off from the editor's state, which changes on every keystroke: React
 * looks for the readers of a changed context through the whole tree below its provider, all the
 * cards of a long test included, unless a provider of the same context stands in the way. The
 * cards read `useCards()`; `useEditor()` inside the fence is a mistake and says so.
 */
export function QuestionListFence({ children }: { children: ReactNode }) {
  return <EditorContext.Provider value={null}>{children}</EditorContext.Provider>;
}

export function useCards(): CardsState {
  const ctx = useContext(CardsContext);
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

/** A save found the test changed on the server in the fields these edits changed. */
class EditConflict extends Error {
  constructor(readonly current: EditorTest, readonly startedFrom: EditorForm, readonly paths: string[]) {
    super('changed elsewhere since these edits');
  }
}

const fieldLabels: Record<string, string> = {
  ot_title: 'Title', ot_desc: 'Description', ot_campus_id: 'Institute', ot_passing_percentage: 'Passing percentage', ot_duration: 'Duration',
  ot_maximum_attempts: 'Attempts', ot_start_date: 'Start date', ot_end_date: 'End date', ot_is_draft: 'Draft', ot_is_active: 'Published',
};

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
  /** A new test's form as the page opened it: what a change is measured against. */
  const openedForm = useRef(form);
  const [editDirty, setEditDirty] = useState(false);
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

  // What the page holds, for an arrival handled outside a render.
  const held = useRef({ form, mappings, mappingsChanged });
  held.current = { form, mappings, mappingsChanged };
  /** The server's state the page's edits started from, per test. */
  const known = useRef<(Known & { id: string }) | null>(null);
  /** The arrival last handled: a reply equal to the one before is still an arrival. */
  const handled = useRef<{ id: string; at: number } | null>(null);
  /** Questions the last save sent: the next arrival holds them under the server's ids. */
  const sent = useRef<ReadonlyMap<string, EditorQuestion>>(new Map());
  /** Sent questions edited during their save, under the server's ids, until their card closes. */
  const pendingEdits = useRef<Map<string, EditorQuestion>>(new Map());

  const arrived = useCallback(
    (id: string, test: EditorTest, at: number) => {
      if (handled.current?.id === id && handled.current.at === at) return;
      handled.current = { id, at };
      const base = known.current?.id === id ? known.current : null;
      const next = arrive(test, { ...held.current, questions: questionsRef.current }, base, sent.current);
      sent.current = new Map();
      known.current = { id, form: formOf(test), mappings: test.mappings };
      if (next.edited.length) {
        // they stay edited and unsaved: the first one's card is open with the edits
        pendingEdits.current = new Map(next.edited.map((q) => [q.otq_id, q]));
        setEditingIdRaw(next.edited[0].otq_id);
        setEditDirty(true);
      }
      setFormState(next.form);
      setLoadedMappings(test.mappings);
      setMappingsState(next.mappings);
      setMappingsChanged(next.mappingsChanged);
      setQuestions(() => next.questions);
    },
    [setEditingIdRaw, setQuestions],
  );

  // every arrival of the test fills the page, an identical reply too
  const arrivedAt = query.dataUpdatedAt;
  useEffect(() => {
    if (loaded && testId) arrived(testId, loaded, arrivedAt);
  }, [arrived, arrivedAt, loaded, testId]);

  const readOnly = Boolean(loaded?.ot_is_active);
  const work = unsavedWork({
    loaded,
    readOnly,
    questions,
    form,
    baseForm: testId ? (known.current?.id === testId ? known.current.form : null) : openedForm.current,
    mappings,
    baseMappings: testId ? loadedMappings : noMappings(),
    mappingsChanged,
    editing: editDirty,
  });
  const guarded = work !== null;
  const guard = useLeaveGuard(guarded);
  const leaveTo = guard.leave;
  const setForm = useCallback((patch: Partial<EditorForm>) => setFormState((f) => ({ ...f, ...patch })), []);
  const setMappings = useCallback((m: Mappings) => {
    setMappingsState(m);
    setMappingsChanged(true);
  }, []);
  const setEditingId = useCallback(
    (id: string | null) => {
      // a card that closes (saved or cancelled) takes its kept edits with it
      for (const k of [...pendingEdits.current.keys()]) if (k !== id) pendingEdits.current.delete(k);
      void setEditingIdRaw(id);
    },
    [setEditingIdRaw],
  );
  const editsOf = useCallback((id: string) => pendingEdits.current.get(id), []);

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

  const [conflict, setConflict] = useState<(SaveConflict & { mode: 'save' | 'publish'; current: EditorTest; startedFrom: EditorForm }) | null>(null);

  const save = useCallback(
    async (mode: 'save' | 'publish', resolution?: Resolution) => {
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
        let sentForm = form;
        const done = await onlineOnly(async () => {
          const mapping = wantsMapping ? mappingBody(mappings, await fetchParents(mappings)) : null;
          if (!loaded) return createEditorTest(createBody(form, mapping, list, publish), createFailedText);
          // over the test as the server holds it now: a colleague's later changes stay, the same field asks
          const current = await fetchEditorTest(loaded.ot_id);
          const startedFrom = known.current?.id === loaded.ot_id ? known.current.form : formOf(loaded);
          const ours = threeWayMerge(startedFrom, form, formOf(current));
          if (ours.conflicts.length && resolution === undefined) throw new EditConflict(current, startedFrom, ours.conflicts);
          if (resolution === 'keepNewer') throw new EditConflict(current, startedFrom, []);
          sentForm = ours.conflicts.length ? threeWayMerge(startedFrom, formOf(current), form).merged : ours.merged;
          return updateEditorTest(updateBody(current, sentForm, { draftSave, publish, mapping }, list), updateFailedText);
        }, showToast);
        if (!done) return;
        setConflict(null);
        const id = done.testId ?? loaded?.ot_id ?? null;
        const uploads = uploadPlan(sentOrder(toSend), done.questionUrls, done.optionUrls);
        // The list stays until the test arrives again, which brings the sent questions under the
        // server's ids; what was typed or added meanwhile is kept over it.
        sent.current = new Map(toSend.map((q) => [q.otq_id, q]));
        if (id) known.current = { id: String(id), form: sentForm, mappings };
        // what the merge took from the server shows; what was typed since the press stays
        if (sentForm !== form) setFormState((now) => threeWayMerge(form, now, sentForm).merged);
        setEditingIdRaw(null);
        if (done.testId && done.testId !== testId) await setOtId(done.testId);
        const reloaded = id ? queryClient.invalidateQueries(panelTestKey(id)) : Promise.resolve();
        void queryClient.invalidateQueries(testListKey);
        const failed = await uploadPictures(uploads);
        // Save stays busy until the test is back, so the next press sees the refilled list.
        await reloaded;
        const fresh = id ? queryClient.getQueryState<EditorTest>(panelTestKey(id)) : undefined;
        if (id && fresh?.data && fresh.status === 'success') arrived(String(id), fresh.data, fresh.dataUpdatedAt);
        showToast('success', savedText);
        if (failed) showToast('warning', picturesFailedText(failed));
        if (publish && id) setPublished(String(id));
        if (!publish && !form.ot_is_draft && loaded && !pendingEdits.current.size) leaveTo(testListPath);
      } catch (e) {
        if (e instanceof EditConflict) {
          if (e.paths.length) {
            setConflict({ changedAt: null, sections: conflictSections(e.paths), mode, current: e.current, startedFrom: e.startedFrom });
            return;
          }
          // the user kept the newer version: the page shows it, these edits elsewhere stay
          setConflict(null);
          known.current = { id: e.current.ot_id, form: formOf(e.current), mappings: e.current.mappings };
          setFormState(threeWayMerge(e.startedFrom, form, formOf(e.current)).merged);
          return;
        }
        fail({ message: e instanceof SaveFailed ? e.message : loaded ? updateFailedText : createFailedText });
      } finally {
        savingRef.current = false;
        setSaving(false);
      }
    },
    [arrived, fail, form, leaveTo, loaded, mappings, mappingsChanged, pictures, queryClient, readOnly, role, setEditingIdRaw, setOtId, showToast, testId],
  );

  const latestQuestions = useCallback(() => questionsRef.current, []);
  const testServerId = testId ? (loaded?.ot_server_id ?? testId) : null;
  const cards = useMemo<CardsState>(
    () => ({ testId, testServerId, readOnly, editingId, setEditingId, setQuestions, latestQuestions, pictures, setEditDirty, editsOf }),
    [testId, testServerId, readOnly, editingId, setEditingId, setQuestions, latestQuestions, pictures, editsOf],
  );
  // an edit card that closes takes its changes with it
  useEffect(() => {
    if (editingId === null) setEditDirty(false);
  }, [editingId]);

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
    latestQuestions,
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
      <CardsContext.Provider value={cards}>{children}</CardsContext.Provider>
      <SaveConflictDialog
        conflict={conflict}
        thing="test"
        sectionLabel={(f) => fieldLabels[f] ?? f}
        onChoose={(choice) => conflict && void save(conflict.mode, choice)}
        onClose={() => setConflict(null)}
        busy={saving}
      />
      <ConfirmDialog
        opened={guard.pending !== null}
        title="Discard changes?"
        message={work === 'questions' ? unsavedQuestionsText : unsavedChangesText}
        confirmLabel="Discard"
        cancelLabel="Keep editing"
        danger
        onConfirm={() => guard.pending && guard.leave(guard.pending)}
        onCancel={guard.cancel}
      />
    </EditorContext.Provider>
  );
}
