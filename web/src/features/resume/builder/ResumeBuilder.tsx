// The résumé builder: steps on one side, the live page on the other, saving by itself.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useRouter } from 'next/router';
import { FormProvider, useForm } from 'react-hook-form';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Alert, Box, Button, Grid, Group, NavLink, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, TabSet, usePageTitle } from '@/ui';
import { IconDeviceFloppy, IconDownload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { useMounted } from '@/layouts/frame';
import { ExportRefused, exportFile } from '@/lib/native/fileExport';
import {
  Autosave, autosaveTexts, createResume, currentResume, currentResumeList, defaultHeadings, fetchResume, holdsOnlySample, readSection,
  resumeTitle, scoreResume, templateById, updateResume, versionOf, withTemplate, type AutosaveStatus, type Resume, type ResumeTemplate,
  type SaveOutcome, type SectionKey,
} from '@/features/resume';
import { newTypedCopy, openResumeCopy, openTypedCopies, restoreOnto, type ResumeCopy } from '@/features/resume/localCopy';
import { clearCreating, dropNewDraft, findCreated, keepNewDraft, markCreating, readNewDraft } from '@/features/resume/newDraft';
import { currentUserId } from '@/lib/auth/currentUser';
import { editorQueryOptions } from '@/lib/api/fresh';
import { conflictSections as conflictSectionsOf, saveOverBase, type Resolution } from '@/lib/saveRoad';
import { SaveConflictDialog, type SaveConflict } from '@/lib/SaveConflictDialog';
import { threeWayMerge, type DraftRecord, type ServerState } from '@/lib/workingCopy';
import { lookUntilFound } from '@/lib/lookUntilFound';
import { ResumeDocument, lookOf } from '../ResumeDocument';
import { TemplateGallery } from '../TemplateGallery';
import { useLearnerTemplates } from '../useResumes';
import { LayoutPanel, ScorePanel, SettingsCard } from './Panels';
import { StepForm, builderSteps, type StepKey } from './Steps';
import { EntryLink } from './EntryLink';

/** A kept copy offered back, and how it goes once answered. */
interface Offer {
  record: DraftRecord<Resume>;
  drop: () => void;
}

type Source = { kind: 'id'; id: string } | { kind: 'draft'; id: string } | { kind: 'none' };

interface Loaded {
  resume: Resume;
  fileName: string;
  /** null until the server has it. */
  id: string | null;
  /** The record's update time (the version a local copy is based on). */
  version: string | null;
  draft: string | null;
  /** The stamp of a first save already sent for the draft. */
  creating: number | null;
}

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** A section's name in a conflict notice. */
const sectionLabel = (section: string) =>
  section === 'profile' ? 'Profile' : section === 'settings' ? 'Settings' : (defaultHeadings as Record<string, string>)[section] ?? section;

export function ResumeBuilder() {
  usePageTitle('Resume Builder');
  const router = useRouter();
  const mounted = useMounted();
  // The address changes once a new résumé is created; the page keeps what it opened.
  const [source, setSource] = useState<Source | null>(null);
  useEffect(() => {
    if (!router.isReady || source) return;
    const id = typeof router.query.id === 'string' ? router.query.id : '';
    const draft = typeof router.query.draft === 'string' ? router.query.draft : '';
    setSource(id ? { kind: 'id', id } : draft ? { kind: 'draft', id: draft } : { kind: 'none' });
  }, [router.isReady, router.query, source]);

  const saved = useQuery({
    queryKey: ['resume', 'one', source?.kind === 'id' ? source.id : null],
    queryFn: () => fetchResume((source as { id: string }).id, undefined, { fresh: true }),
    enabled: source?.kind === 'id',
    ...editorQueryOptions,
    retry: 1,
    staleTime: Infinity,
  });
  const draft = useMemo(() => (source?.kind === 'draft' && mounted ? readNewDraft(source.id) : null), [source, mounted]);

  const loaded = useMemo<Loaded | null | 'unreadable'>(() => {
    if (!source || !mounted) return null;
    if (source.kind === 'draft') return draft && { ...draft, id: null, version: null, draft: source.id };
    if (source.kind === 'id' && saved.data) {
      const read = readSection(saved.data.section, saved.data);
      return read.ok
        ? { resume: read.resume, fileName: String(saved.data.file_name ?? ''), id: source.id, version: versionOf(saved.data), draft: null, creating: null }
        : 'unreadable';
    }
    return null;
  }, [source, mounted, saved.data, draft]);

  const back = (
    <Button onClick={() => void router.push('/app/resume')} variant="light">
      Back to my resumes
    </Button>
  );
  if (!source || !mounted || (source.kind === 'id' && saved.isLoading)) {
    return <LoadingState label="Loading resume..." />;
  }
  if (source.kind === 'id' && (saved.isError || loaded === 'unreadable')) {
    return (
      <Box p="xl">
        <ErrorState title="Could not open this resume" message="Go back to your resumes and open it again, or try once more." onRetry={() => void saved.refetch()} retrying={saved.isFetching} />
        <Group justify="center" mt="md">
          {back}
        </Group>
      </Box>
    );
  }
  if (!loaded || loaded === 'unreadable') {
    return (
      <Box p="xl">
        <EmptyState title="This new resume wasn't saved" message="A new resume saves once you change its sample text. Go back to your resumes and start it again." action={back} />
      </Box>
    );
  }
  return <BuilderBody loaded={loaded} />;
}

function BuilderBody({ loaded }: { loaded: Loaded }) {
  const router = useRouter();
  const { showToast } = useToast();
  const queryClient = useQueryClient();
  const form = useForm<Resume>({ defaultValues: loaded.resume, mode: 'onChange' });
  const { getValues, setValue, watch } = form;
  const [live, setLive] = useState<Resume>(loaded.resume);
  const [status, setStatus] = useState<AutosaveStatus>('idle');
  const [step, setStep] = useState<StepKey>('profile');
  const [panel, setPanel] = useState('design');
  const [generating, setGenerating] = useState(false);
  const idRef = useRef<string | null>(loaded.id);
  const creatingRef = useRef<number | null>(loaded.creating);
  const mountedRef = useRef(true);
  // what the server holds, as far as this page knows
  const serverRef = useRef<ServerState<Resume> | null>(loaded.id === null ? null : { value: loaded.resume, version: loaded.version });
  // the state the server does not hold yet, kept on this computer until it does
  const copyRef = useRef<ResumeCopy | null>(null);
  // The kept copies offered back, one at a time: the copy of the last state, then what was typed
  // while an earlier offer stood. Each stays as it was until the learner restores or discards it.
  const [offers, setOffers] = useState<Offer[]>(() => {
    if (loaded.id === null || !serverRef.current) return [];
    const changedAt = loaded.version === null ? null : Date.parse(loaded.version);
    const userId = currentUserId();
    const opened = openResumeCopy(userId, loaded.id, serverRef.current, Number.isNaN(changedAt) ? null : changedAt);
    const main = opened.copy;
    copyRef.current = main;
    const first: Offer[] = opened.offered ? [{ record: opened.offered, drop: () => main.markSaved(serverRef.current ?? { value: loaded.resume, version: loaded.version }, { keepNewerEdits: false }) }] : [];
    const typed = openTypedCopies(userId, loaded.id, serverRef.current).map(({ copy, offered }) => ({ record: offered, drop: () => copy.discard() }));
    return [...first, ...typed];
  });
  const offered = offers[0]?.record ?? null;
  const offersRef = useRef(offers);
  offersRef.current = offers;
  // what is typed while an offer stands, kept beside it until the offers are answered
  const typedRef = useRef<ResumeCopy | null>(null);
  const [openedAt] = useState(() => String(Date.now()));
  // the offered copy, restored, and the server's version changed in the same places
  const [restoreConflict, setRestoreConflict] = useState<string[] | null>(null);
  // a save found the résumé changed elsewhere in the same places as these edits
  const [saveConflict, setSaveConflict] = useState<SaveConflict | null>(null);
  const resolutionRef = useRef<Resolution | undefined>(undefined);
  // a first save that may have reached the server: looked for in the list until found or the learner creates it again
  const [firstSave, setFirstSave] = useState<'none' | 'looking' | 'asking'>(loaded.id === null && loaded.creating !== null ? 'looking' : 'none');
  const againRef = useRef(false);
  const templates = useLearnerTemplates();
  const template: ResumeTemplate = templateById(live.settings.template, templates.data ?? []);

  /** The server holds `server` after a save of `sent`: the builder shows it, with what was typed meanwhile on top. */
  const showServer = (sent: Resume, server: Resume) => {
    if (!mountedRef.current || same(sent, server)) return;
    const now = structuredClone(getValues());
    const next = same(now, sent) ? server : threeWayMerge(sent, now, server).merged;
    form.reset(next, { keepDefaultValues: true });
    sync();
  };

  /** The résumé the first save made, from its answer or found in the list: the builder edits it from now on. */
  const adopt = (id: string, state: ServerState<Resume>) => {
    idRef.current = id;
    creatingRef.current = null;
    againRef.current = false;
    if (loaded.draft) dropNewDraft(loaded.draft);
    serverRef.current = state;
    const opened = openResumeCopy(currentUserId(), id, state, null);
    copyRef.current = opened.copy;
    if (mountedRef.current) {
      setFirstSave('none');
      // what was typed while the save was on its way
      opened.copy.edit(structuredClone(getValues()));
      void router.replace({ pathname: router.pathname, query: { id } }, undefined, { shallow: true });
    } else {
      opened.copy.dispose();
    }
  };

  const createFirst = async (r: Resume): Promise<SaveOutcome<Resume>> => {
    const draft = loaded.draft ?? '';
    // a first save that may have made the résumé is never sent again unless the learner asks
    if (creatingRef.current !== null && !againRef.current) throw new Error('The first save may still be on its way.');
    const stamp = Date.now();
    creatingRef.current = stamp;
    againRef.current = false;
    markCreating(draft, stamp);
    let made: { id: string; version: string | null };
    try {
      made = await createResume(r, loaded.fileName, stamp);
    } catch (e) {
      const status = (e as { response?: { status?: unknown } } | null)?.response?.status;
      if (typeof status === 'number' && status < 500) {
        // refused: nothing was made
        creatingRef.current = null;
        clearCreating(draft);
      } else if (mountedRef.current) {
        setFirstSave('looking');
      }
      throw e;
    }
    adopt(made.id, { value: r, version: made.version });
    return undefined;
  };

  /** A save of résumé `id` over the version its edits started from. */
  const saveOver = async (id: string, r: Resume): Promise<SaveOutcome<Resume>> => {
    const base = serverRef.current ?? { value: r, version: null };
    const resolution = resolutionRef.current;
    resolutionRef.current = undefined;
    const result = await saveOverBase<Resume>({
      base,
      value: r,
      readCurrent: () => currentResume(id),
      write: async (next) => ({ value: next, version: await updateResume(id, next) }),
      resolution,
    });
    if (result.status === 'conflict') {
      if (mountedRef.current) setSaveConflict({ changedAt: result.current.version, sections: result.sections });
      return 'paused';
    }
    serverRef.current = result.state;
    if (!offersRef.current.length) copyRef.current?.markSaved(result.state);
    else typedRef.current?.markSaved(result.state);
    if (result.status === 'kept') {
      // the newer version stands where both changed; these edits elsewhere go with the next save
      showServer(r, threeWayMerge(base.value, r, result.state.value).merged);
      return { saved: result.state.value };
    }
    showServer(r, result.value);
    return { saved: result.value };
  };

  const save = async (r: Resume): Promise<SaveOutcome<Resume>> => {
    const id = idRef.current;
    const outcome = id === null ? await createFirst(r) : await saveOver(id, r);
    void queryClient.invalidateQueries({ queryKey: ['resume', 'mine'] });
    return outcome;
  };
  const saveRef = useRef(save);
  saveRef.current = save;
  const autosave = useMemo(
    () =>
      new Autosave<Resume>(
        {
          save: (r) => saveRef.current(r),
          held: (r) => idRef.current === null && (holdsOnlySample(r) || (creatingRef.current !== null && !againRef.current)),
          heldStatus: () => (creatingRef.current !== null && !againRef.current ? 'creating' : 'sample'),
          onStatus: setStatus,
        },
        loaded.id === null ? null : loaded.resume,
      ),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  // The first save's résumé, looked for with waits that double, until it is found.
  const looking = firstSave !== 'none';
  useEffect(() => {
    if (!looking) return;
    return lookUntilFound(async (stopped) => {
      const stamp = creatingRef.current;
      if (stamp === null || idRef.current !== null) return true;
      let found = null;
      try {
        found = findCreated(await currentResumeList(), loaded.fileName, stamp);
      } catch {
        // looked for again after the wait
      }
      if (stopped() || creatingRef.current !== stamp) return true;
      if (found) {
        const read = readSection(found.section, found);
        const state = { value: read.ok ? read.resume : structuredClone(getValues()), version: versionOf(found) };
        adopt(String(found.id), state);
        autosave.settled(state.value);
        autosave.change(structuredClone(getValues()));
        void queryClient.invalidateQueries({ queryKey: ['resume', 'mine'] });
        return true;
      }
      setFirstSave('asking');
      return false;
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [looking]);

  /** The learner chose to send the first save again. */
  const createAgain = () => {
    againRef.current = true;
    setFirstSave('none');
    void autosave.flush();
  };

  const chooseOnConflict = (choice: Resolution) => {
    resolutionRef.current = choice;
    setSaveConflict(null);
    void autosave.flush();
  };

  /** Keeps `v` on this computer: beside the offered copies while one stands, else as the copy. */
  const keep = useCallback(
    (v: Resume) => {
      const id = idRef.current;
      if (id === null) {
        if (loaded.draft) keepNewDraft(loaded.draft, v);
      } else if (!offersRef.current.length) {
        copyRef.current?.edit(v);
      } else {
        typedRef.current ??= newTypedCopy(currentUserId(), id, serverRef.current ?? { value: loaded.resume, version: loaded.version }, openedAt);
        typedRef.current.edit(v);
      }
    },
    [loaded, openedAt],
  );

  const sync = useCallback(() => {
    const v = structuredClone(getValues());
    setLive(v);
    autosave.change(v);
    keep(v);
  }, [getValues, autosave, keep]);

  /** The offered copy is answered: the next one is offered, and after the last the copy follows the builder again. */
  const settle = () => {
    const [first, ...rest] = offersRef.current;
    first?.drop();
    setOffers(rest);
    offersRef.current = rest;
    setRestoreConflict(null);
    if (!rest.length && typedRef.current) {
      // what was typed under the offers is now the builder's state, kept as the copy
      typedRef.current.discard();
      typedRef.current.dispose();
      typedRef.current = null;
      copyRef.current?.edit(structuredClone(getValues()));
    }
  };
  const apply = (r: Resume) => {
    settle();
    form.reset(r, { keepDefaultValues: true });
    sync();
  };
  /** Restores the offered copy onto what the builder holds now; where both changed a field, `choice` decides. */
  const restore = (choice?: 'keepNewer' | 'useEdits') => {
    if (!offered) return;
    const result = restoreOnto(offered, structuredClone(getValues()));
    if (result.state === 'clean') apply(result.value);
    else if (choice) apply(result[choice]);
    else setRestoreConflict(result.conflicts);
  };
  const discard = () => {
    settle();
    // edits made meanwhile stay kept
    keep(structuredClone(getValues()));
  };
  const changedOn = () => {
    const t = Date.parse(serverRef.current?.version ?? '');
    return Number.isNaN(t) ? Date.now() : t;
  };

  useEffect(() => {
    mountedRef.current = true;
    autosave.change(structuredClone(getValues()));
    const sub = watch(sync);
    const leave = () => void autosave.flush();
    router.events.on('routeChangeStart', leave);
    window.addEventListener('pagehide', leave);
    return () => {
      mountedRef.current = false;
      sub.unsubscribe();
      router.events.off('routeChangeStart', leave);
      window.removeEventListener('pagehide', leave);
      copyRef.current?.dispose();
      typedRef.current?.dispose();
      void autosave.flush().finally(() => autosave.dispose());
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const score = useMemo(() => scoreResume(live), [live]);
  const title = resumeTitle(loaded.fileName);

  const move = (key: SectionKey, by: -1 | 1) => {
    const order = [...getValues('settings.formsOrder')];
    const at = order.indexOf(key);
    const to = at + by;
    if (at < 0 || to < 0 || to >= order.length) return;
    [order[at], order[to]] = [order[to], order[at]];
    setValue('settings.formsOrder', order, { shouldDirty: true });
  };

  const applyTemplate = (t: ResumeTemplate) => {
    form.reset(withTemplate(getValues(), t), { keepDefaultValues: true });
    sync();
    setPanel('design');
    showToast('success', `${t.name} is on.`);
  };

  const saveNow = async () => {
    const ok = await autosave.flush();
    // a question stands (changed elsewhere, or a first save on its way): it says why
    if (autosave.status === 'conflict' || autosave.status === 'creating') return;
    showToast(ok ? 'success' : 'error', ok ? 'Resume saved.' : 'Could not save the resume. Try again.');
  };

  const download = async () => {
    setGenerating(true);
    try {
      // the PDF writer loads with the first download
      const { pdfFileName, resumePdf } = await import('../pdf');
      const blob = await resumePdf(getValues(), template);
      await exportFile(blob, pdfFileName(title), showToast);
    } catch (e) {
      if (e instanceof ExportRefused) return;
      console.error('[Resume] PDF failed:', e);
      showToast('error', 'Could not make the PDF. Try again.');
    } finally {
      setGenerating(false);
    }
  };

  const openStep = (s: StepKey) => {
    setStep(s);
    setPanel('design');
  };

  const design = (
    <Grid gutter="md">
      <Grid.Col span={{ base: 12, sm: 4 }}>
        <nav aria-label="Steps">
          {builderSteps.map((s, i) => (
            <NavLink key={s.key} label={`${i + 1}. ${s.label}`} active={step === s.key} onClick={() => setStep(s.key)} aria-current={step === s.key ? 'step' : undefined} />
          ))}
        </nav>
      </Grid.Col>
      <Grid.Col span={{ base: 12, sm: 8 }}>
        <SectionCard title={builderSteps.find((s) => s.key === step)?.label}>
          {step === 'finalize' ? (
            <Stack gap="md">
              <SettingsCard template={template} onUnlink={() => setValue('settings.entry', null, { shouldDirty: true })} />
              <EntryLink />
              <Group>
                <Button leftSection={<IconDeviceFloppy size={iconSize.inline} />} onClick={() => void saveNow()} loading={status === 'saving'}>
                  Save resume
                </Button>
              </Group>
            </Stack>
          ) : (
            <StepForm step={step} onMove={move} />
          )}
        </SectionCard>
      </Grid.Col>
    </Grid>
  );

  const preview = (() => {
    const width = 460;
    const page = lookOf(live, template).page;
    const k = width / page.width;
    return (
      <Box aria-label="Preview" role="region" style={{ width, maxWidth: '100%', overflow: 'hidden', border: '1px solid var(--mantine-color-default-border)' }}>
        <div style={{ transform: `scale(${k})`, transformOrigin: 'top left', width: page.width, height: 0 }}>
          <ResumeDocument resume={live} template={template} />
        </div>
        <div style={{ height: page.height * k }} />
      </Box>
    );
  })();

  return (
    <FormProvider {...form}>
      <Box p="md" className="resume-builder">
        <PageHeader
          title={title}
          description={<span role="status" aria-live="polite">{autosaveTexts[status]}</span>}
          actions={
            <Group gap="xs">
              <Button variant="default" onClick={() => void router.push('/app/resume')}>
                My resumes
              </Button>
              <Button leftSection={<IconDownload size={iconSize.inline} />} onClick={() => void download()} loading={generating} loaderProps={{ type: 'dots' }}>
                {generating ? 'Generating...' : 'Download'}
              </Button>
            </Group>
          }
        />
        {offered ? (
          <Alert color="yellow" variant="light" mb="md" title="Unsaved changes on this computer" className="resume-restore">
            <Stack gap="xs">
              <Text size="sm">
                Changes made here on {new Date(offered.at).toLocaleString()} didn&apos;t reach your account before the page closed. Restore them to keep working on them.
              </Text>
              {offers.length > 1 ? (
                <Text size="sm">{offers.length === 2 ? 'One more set of kept changes follows.' : `${offers.length - 1} more sets of kept changes follow.`}</Text>
              ) : null}
              <Group gap="xs">
                <Button size="xs" onClick={() => restore()}>
                  Restore changes
                </Button>
                <Button size="xs" variant="default" onClick={discard}>
                  Discard
                </Button>
              </Group>
            </Stack>
          </Alert>
        ) : null}
        {firstSave === 'asking' ? (
          <Alert color="yellow" variant="light" mb="md" className="resume-first-save">
            <Group justify="space-between" gap="xs">
              <Text size="sm">The first save may still be on its way. Create it again?</Text>
              <Button size="xs" variant="light" onClick={createAgain}>
                Create it again
              </Button>
            </Group>
          </Alert>
        ) : null}
        <SaveConflictDialog
          conflict={restoreConflict ? { changedAt: changedOn(), sections: conflictSectionsOf(restoreConflict) } : saveConflict}
          thing="resume"
          sectionLabel={sectionLabel}
          onChoose={(choice) => (restoreConflict ? restore(choice) : chooseOnConflict(choice))}
          onClose={() => (restoreConflict ? setRestoreConflict(null) : setSaveConflict(null))}
        />
        <Grid gutter="lg">
          <Grid.Col span={{ base: 12, lg: 7 }}>
            <TabSet
              value={panel}
              onChange={setPanel}
              tabs={[
                { value: 'design', label: 'Design', content: design },
                {
                  value: 'templates',
                  label: 'Templates',
                  content: (
                    <Stack gap="sm">
                      <Text fw={600}>Choose a Template</Text>
                      <Text size="sm" c="dimmed">
                        Your content stays. Empty sections the template shows get sample text to write over.
                      </Text>
                      <TemplateGallery onUse={applyTemplate} entries={live.settings.entry ? [live.settings.entry] : []} />
                    </Stack>
                  ),
                },
                { value: 'layout', label: 'Layout', content: <LayoutPanel onReorder={(o) => setValue('settings.formsOrder', o, { shouldDirty: true })} onInspire={() => setPanel('templates')} /> },
                { value: 'score', label: `Score ${score.score}`, content: <ScorePanel score={score} onOpen={openStep} /> },
              ]}
            />
          </Grid.Col>
          <Grid.Col span={{ base: 12, lg: 5 }}>{preview}</Grid.Col>
        </Grid>
      </Box>
    </FormProvider>
  );
}
