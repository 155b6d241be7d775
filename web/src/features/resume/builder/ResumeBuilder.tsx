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
  Autosave, autosaveTexts, createResume, fetchResume, holdsOnlySample, readSection, resumeTitle, scoreResume, templateById,
  updateResume, versionOf, withTemplate, type AutosaveStatus, type Resume, type ResumeTemplate, type SectionKey,
} from '@/features/resume';
import { openResumeCopy, restoreOnto, type ResumeCopy } from '@/features/resume/localCopy';
import { dropNewDraft, findCreated, keepNewDraft, markCreating, readNewDraft, type NewDraft } from '@/features/resume/newDraft';
import { fetchMyResumes } from '@/features/placement/useReadiness';
import { currentUserId } from '@/lib/auth/currentUser';
import { changedAfterEditsText, type DraftRecord, type ServerState } from '@/lib/workingCopy';
import { ResumeDocument, lookOf } from '../ResumeDocument';
import { TemplateGallery } from '../TemplateGallery';
import { useLearnerTemplates } from '../useResumes';
import { pdfFileName, resumePdf } from '../pdf';
import { LayoutPanel, ScorePanel, SettingsCard } from './Panels';
import { StepForm, builderSteps, type StepKey } from './Steps';
import { EntryLink } from './EntryLink';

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

/**
 * The draft's first save was sent before the page went: the résumé it made, found in the list and
 * opened in its place, the draft's later text kept as its local copy.
 */
function adoptCreated(draft: NewDraft, record: Record<string, unknown>): string {
  const id = String(record.id);
  const read = readSection(record.section, record);
  if (read.ok) {
    const { copy } = openResumeCopy(currentUserId(), id, { value: read.resume, version: versionOf(record) }, null, { target: null });
    copy.edit(draft.resume);
    copy.dispose();
  }
  return id;
}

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
    queryFn: () => fetchResume((source as { id: string }).id),
    enabled: source?.kind === 'id',
    retry: 1,
    staleTime: Infinity,
    cacheTime: 0,
    refetchOnWindowFocus: false,
  });
  const draft = useMemo(() => (source?.kind === 'draft' && mounted ? readNewDraft(source.id) : null), [source, mounted]);
  // A first save was sent for this draft: the résumé it made may be in the list already.
  const created = useQuery({
    queryKey: ['resume-first-save', source?.kind === 'draft' ? source.id : null],
    queryFn: async () => findCreated(await fetchMyResumes(), draft!.fileName, draft!.creating!),
    enabled: draft?.creating != null,
    retry: 1,
    staleTime: Infinity,
    cacheTime: 0,
    refetchOnWindowFocus: false,
  });
  const adopting = source?.kind === 'draft' && draft !== null && created.data != null;
  useEffect(() => {
    if (!adopting || source?.kind !== 'draft' || !draft || !created.data) return;
    const id = adoptCreated(draft, created.data);
    dropNewDraft(source.id);
    setSource({ kind: 'id', id });
    void router.replace({ pathname: router.pathname, query: { id } }, undefined, { shallow: true });
  }, [adopting, source, draft, created.data, router]);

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
  if (!source || !mounted || (source.kind === 'id' && saved.isLoading) || (source.kind === 'draft' && (created.isInitialLoading || adopting))) {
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
  const [offered, setOffered] = useState<DraftRecord<Resume> | null>(() => {
    if (loaded.id === null || !serverRef.current) return null;
    const changedAt = loaded.version === null ? null : Date.parse(loaded.version);
    const opened = openResumeCopy(currentUserId(), loaded.id, serverRef.current, Number.isNaN(changedAt) ? null : changedAt);
    copyRef.current = opened.copy;
    return opened.offered;
  });
  // An offered copy stays as it was until the learner restores or discards it.
  const offeredRef = useRef(offered);
  offeredRef.current = offered;
  const [conflict, setConflict] = useState(false);
  const templates = useLearnerTemplates();
  const template: ResumeTemplate = templateById(live.settings.template, templates.data ?? []);

  const save = useCallback(
    async (r: Resume) => {
      let id = idRef.current;
      let version: string | null = null;
      if (id === null) {
        const draft = loaded.draft ?? '';
        if (creatingRef.current !== null) {
          // an earlier first save may have made the résumé without its answer arriving
          const found = findCreated(await fetchMyResumes(), loaded.fileName, creatingRef.current);
          if (found) {
            id = String(found.id);
            version = await updateResume(id, r);
          }
        } else {
          creatingRef.current = Date.now();
          markCreating(draft, creatingRef.current);
        }
        if (id === null) ({ id, version } = await createResume(r, loaded.fileName, creatingRef.current));
        idRef.current = id;
        dropNewDraft(draft);
        serverRef.current = { value: r, version };
        const opened = openResumeCopy(currentUserId(), id, serverRef.current, null);
        copyRef.current = opened.copy;
        if (mountedRef.current) {
          // what was typed while the save was on its way
          opened.copy.edit(structuredClone(getValues()));
          void router.replace({ pathname: router.pathname, query: { id } }, undefined, { shallow: true });
        } else {
          opened.copy.dispose();
        }
      } else {
        version = await updateResume(id, r);
        serverRef.current = { value: r, version };
        if (!offeredRef.current) copyRef.current?.markSaved(serverRef.current);
      }
      void queryClient.invalidateQueries({ queryKey: ['resume', 'mine'] });
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  const autosave = useMemo(
    () =>
      new Autosave<Resume>(
        {
          save,
          held: (r) => idRef.current === null && holdsOnlySample(r),
          onStatus: setStatus,
        },
        loaded.id === null ? null : loaded.resume,
      ),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const sync = useCallback(() => {
    const v = structuredClone(getValues());
    setLive(v);
    autosave.change(v);
    if (idRef.current === null) {
      if (loaded.draft) keepNewDraft(loaded.draft, v);
    } else if (!offeredRef.current) {
      copyRef.current?.edit(v);
    }
  }, [getValues, autosave, loaded]);

  /** The offered copy is answered: from now on the copy follows the builder again. */
  const settle = () => {
    setOffered(null);
    offeredRef.current = null;
    setConflict(false);
    if (serverRef.current) copyRef.current?.markSaved(serverRef.current, { keepNewerEdits: false });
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
    else setConflict(true);
  };
  const discard = () => {
    settle();
    // edits made meanwhile are kept as the copy
    copyRef.current?.edit(structuredClone(getValues()));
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
    showToast(ok ? 'success' : 'error', ok ? 'Resume saved.' : 'Could not save the resume. Try again.');
  };

  const download = async () => {
    setGenerating(true);
    try {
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
              {conflict ? (
                <Text size="sm" fw={600} role="alert">
                  {changedAfterEditsText('resume', changedOn())}
                </Text>
              ) : null}
              <Group gap="xs">
                {conflict ? (
                  <>
                    <Button size="xs" onClick={() => restore('keepNewer')}>
                      Keep the newer version
                    </Button>
                    <Button size="xs" variant="light" onClick={() => restore('useEdits')}>
                      Use these edits
                    </Button>
                  </>
                ) : (
                  <Button size="xs" onClick={() => restore()}>
                    Restore changes
                  </Button>
                )}
                <Button size="xs" variant="default" onClick={discard}>
                  Discard
                </Button>
              </Group>
            </Stack>
          </Alert>
        ) : null}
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
