// The practice problem page: one bank problem, its statement, the editor in five languages and
// runs and submissions judged by the server.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useRouter } from 'next/router';
import { useQueryClient } from '@tanstack/react-query';
import { Box, Button, Group, Indicator, Stack, Tabs, Text } from '@mantine/core';
import Link from '@/components/AppLink';
import { ConfirmDialog, EmptyState, ErrorState, SectionCard, TabSet, usePageTitle } from '@/ui';
import { IconArrowLeft, IconPlayerPlay, IconPlaylist, IconRefresh, IconUpload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { CodeEditor, type CodeEditorHandle } from '@/components/editor/CodeEditor';
import NeedsInternetNotice from '@/layouts/NeedsInternetNotice';
import { connectivity } from '@/lib/cache/connectivity';
import { useAppSelector } from '@/store/hooks';
import {
  availableLanguages, cleanTail, codeStatusText, examplesOf, expectedKind, fetchHints, fetchProblem, hintAvailableText, inputFields, languageByName,
  neighbours, offlineRunText, practiceCodeIdentity, problemPageTitle, openHintCount, practiceKeys, publicCaseText, readExpected, requestErrorText,
  saveCode, savedCode, starterCodes, submitCode, unanswered, useCodeCopy, useFailedAttempts, usePlaylist, useProblemTimer, verdictOf, type Hint, type JudgeResult,
  type LanguageName, type LoadedProblem, type PlaylistQuestion, type ProblemLanguage, type ShortKey, type SubmitBody,
} from '@/features/practice';
import { ProblemHeader, type Back } from './ProblemHeader';
import { StatementPanel } from './StatementPanel';
import { CustomInputForm, initialCustomInput, parsedInput, type CustomInputState } from './CustomInputForm';
import { CustomResult, ExamplesResult, ResultIdle, VerdictPanel, type CustomRun, type Submission } from './ResultPanels';
import { HintLadder, HintsTab, hintsTabLabel } from './Hints';
import { NotesTab } from './NotesTab';
import { SubmissionsTab, submissionsKey } from './SubmissionsTab';
import { TimerControl } from './TimerControl';
import { AddToPlaylistDialog } from './AddToPlaylistDialog';
import { dsaContext, problemOpened, problemSubmitted } from './dsaEvents';
import { StaleDraftNotice } from './StaleDraftNotice';

const codingProblems = 'Coding Problems';
const narrowBelow = 880;
const keyRow = ['Tab', '{', '}', '(', ')', '[', ']', ';', '<', '=', '"'] as const;

type Asked = 'examples' | 'custom' | 'submit';
type MobileTab = 'problem' | 'code' | 'result';

const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v) ?? '';
const notFoundReply = (e: unknown) => (e as { response?: { status?: number } } | null)?.response?.status === 404;

/** What became of the address's problem: the page shows it only once it is 'loaded'. */
type ProblemLoad = 'loading' | 'loaded' | 'missing' | 'failed';

function useWidth(): number {
  const [width, setWidth] = useState(typeof window === 'undefined' ? 1280 : window.innerWidth);
  useEffect(() => {
    const on = () => setWidth(window.innerWidth);
    on();
    window.addEventListener('resize', on);
    return () => window.removeEventListener('resize', on);
  }, []);
  return width;
}

const sidePadding = (w: number) => (w < 640 ? 16 : w < 1024 ? 24 : 32);

export function PracticeProblemPage() {
  const router = useRouter();
  const problemId = one(router.query.problemId);
  const dsaPlaylist = one(router.query.playlist_id);
  const staffPlaylist = one(router.query.playlist);
  const role = Number(useAppSelector((s) => s.userData.role_id)) || 0;
  const userId = String(useAppSelector((s) => s.userData.user_id) ?? '');
  const mayEditPlaylists = role === 1 || role >= 6;
  const staffPlaylistApplies = Boolean(staffPlaylist) && (mayEditPlaylists || role === 3);
  const playlistId = dsaPlaylist || (staffPlaylistApplies ? staffPlaylist : '');
  const playlist = usePlaylist(playlistId || null);
  const queryClient = useQueryClient();
  const { showToast } = useToast();
  const width = useWidth();
  const narrow = width < narrowBelow;

  const [problem, setProblem] = useState<LoadedProblem | null>(null);
  const [problemLoad, setProblemLoad] = useState<ProblemLoad>('loading');
  const [loadTry, setLoadTry] = useState(0);
  // the problemId the shown problem was loaded for (the render after a change still shows the old one)
  const [loadedFor, setLoadedFor] = useState('');
  const [hints, setHints] = useState<Hint[]>([]);
  const [language, setLanguage] = useState<LanguageName>('javascript');
  const [code, setCode] = useState('');
  const [starters, setStarters] = useState<Partial<Record<ShortKey, string>>>({});
  const [examplesRun, setExamplesRun] = useState<JudgeResult | null>(null);
  const [customRun, setCustomRun] = useState<CustomRun | null>(null);
  const [submission, setSubmission] = useState<Submission | null>(null);
  const [asked, setAsked] = useState<Asked | null>(null);
  const [busy, setBusy] = useState<Asked | null>(null);
  const [customOpen, setCustomOpen] = useState(false);
  const [focusToken, setFocusToken] = useState(0);
  const [custom, setCustom] = useState<CustomInputState>({ values: {}, expected: '' });
  const [mobileTab, setMobileTab] = useState<MobileTab>('problem');
  const [resetAsk, setResetAsk] = useState(false);
  const [statementTab, setStatementTab] = useState('problem');
  const [playlistAsk, setPlaylistAsk] = useState(false);
  // the shown code is a kept draft typed over another code than the one stored now
  const [stale, setStale] = useState(false);
  const { copy, status: codeStatus } = useCodeCopy();
  const submits = useRef(0);
  const openedAt = useRef(Date.now());
  // example runs since the last submission, for the DSA usage events
  const runCount = useRef(0);
  const timer = useProblemTimer();
  const { failed, addFailure } = useFailedAttempts(userId, problemId, hints, (h) => showToast('success', hintAvailableText(h)));
  const failedNow = useRef(failed);
  failedNow.current = failed;
  const editor = useRef<CodeEditorHandle | null>(null);
  // the latest values, for the keyboard and for requests that finish later
  const now = useRef({ code, language, problemId });
  now.current = { code, language, problemId };

  const languages = useMemo(() => availableLanguages(problem?.languages), [problem]);
  const current = languageByName(language)!;
  const fields = useMemo(() => (problem ? inputFields(problem.question) : []), [problem]);
  const examples = useMemo(() => (problem ? examplesOf(problem.question) : []), [problem]);

  usePageTitle(problemPageTitle(problem?.question.name), { exact: true });

  // The code of a language: its kept draft, else the stored code, else the starter.
  const openCode = useCallback(
    (id: string, lang: LanguageName, s: Partial<Record<ShortKey, string>>) => {
      const stored = savedCode(id, lang);
      const start = cleanTail(stored ?? s[languageByName(lang)!.short] ?? '');
      const opened = copy.open(practiceCodeIdentity(id, lang), start, { stored: stored !== undefined });
      setStale(opened.stale);
      return opened.code;
    },
    [copy],
  );

  useEffect(() => {
    if (!router.isReady) return;
    if (!problemId) {
      setProblem(null);
      setProblemLoad('missing');
      return;
    }
    let live = true;
    setProblemLoad('loading');
    openedAt.current = Date.now();
    submits.current = 0;
    runCount.current = 0;
    setProblem(null);
    setHints([]);
    setStatementTab('problem');
    setExamplesRun(null);
    setCustomRun(null);
    setSubmission(null);
    setAsked(null);
    setCustomOpen(false);
    fetchProblem(problemId)
      .then((loaded) => {
        if (!live) return;
        if (!loaded) {
          setProblemLoad('missing');
          return;
        }
        const s = starterCodes(loaded.languages);
        setProblem(loaded);
        setProblemLoad('loaded');
        setLoadedFor(problemId);
        setStarters(s);
        setLanguage('javascript');
        setCode(openCode(problemId, 'javascript', s));
        setCustom(initialCustomInput(inputFields(loaded.question)));
        return fetchHints(problemId).then((h) => live && setHints(h));
      })
      .catch((e) => {
        console.warn('Failed to load problem details:', e);
        if (live) setProblemLoad((now) => (now === 'loaded' ? now : notFoundReply(e) ? 'missing' : 'failed'));
      });
    return () => {
      live = false;
    };
  }, [router.isReady, problemId, openCode, loadTry]);

  // inside a DSA playlist: once per problem, when the playlist details have loaded or failed
  const dsa = dsaPlaylist && problem && loadedFor === problemId && !playlist.isLoading ? dsaContext(problem, dsaPlaylist, playlist.data) : null;
  const dsaNow = useRef(dsa);
  dsaNow.current = dsa;
  const openedSent = useRef('');
  useEffect(() => {
    if (!dsa || openedSent.current === problemId) return;
    openedSent.current = problemId;
    problemOpened(dsa);
  }, [dsa, problemId]);

  const switchLanguage = useCallback(
    (l: ProblemLanguage) => {
      const { code: text, language: from, problemId: id } = now.current;
      if (l.name === from || !id) return;
      saveCode(id, from, text);
      copy.saved(practiceCodeIdentity(id, from), text);
      setLanguage(l.name);
      setCode(openCode(id, l.name, starters));
    },
    [starters, openCode, copy],
  );

  const edit = useCallback(
    (text: string) => {
      setCode(text);
      copy.edit(text);
    },
    [copy],
  );

  const run = useCallback(
    async (kind: Asked) => {
      if (!problem || busy) return;
      const { code: text, language: lang, problemId: id } = now.current;
      const body: SubmitBody = { question_id: problem.question.id, lang: languageByName(lang)!.short, code: text };
      let expected: CustomRun['expected'];
      if (kind === 'examples') {
        const cases = publicCaseText(problem.question);
        if (cases !== undefined) body.case = cases;
      } else if (kind === 'custom') {
        const input = parsedInput(fields, custom);
        if (!input) return;
        const value = readExpected(expectedKind(problem.question), custom.expected);
        if (value !== undefined) expected = { value };
        body.case = JSON.stringify([{ input, ...(expected ? { output: expected.value } : {}) }]);
      } else {
        submits.current += 1;
      }
      const count = submits.current;
      setBusy(kind);
      setAsked(kind);
      if (narrow) setMobileTab('result');
      const show = (result: JudgeResult) => {
        if (kind === 'examples') setExamplesRun(result);
        else if (kind === 'custom') setCustomRun({ result, expected });
        else setSubmission({ result, count, elapsed: (Date.now() - openedAt.current) / 1000 });
      };
      const submitted = (passed: boolean, verdict: ReturnType<typeof verdictOf> | 'error') => {
        const context = dsaNow.current;
        if (context) {
          problemSubmitted(context, {
            language: lang,
            passed,
            verdict,
            hints_unlocked: openHintCount(hints, failedNow.current),
            hints_total: hints.length,
            run_count: runCount.current,
            time_spent_sec: Math.round((Date.now() - openedAt.current) / 1000),
          });
        }
        runCount.current = 0;
        void queryClient.invalidateQueries(submissionsKey(id));
      };
      if (kind === 'examples') runCount.current += 1;
      try {
        const result = await submitCode(body);
        show(result);
        if (!result.output.passed) failedNow.current = addFailure();
        if (kind === 'submit') {
          if (result.output.passed) {
            timer.finish();
            void queryClient.invalidateQueries(practiceKeys.all);
          }
          submitted(result.output.passed, verdictOf(result.output));
        }
      } catch (e) {
        if (unanswered(e) && !connectivity.isOnline()) {
          showToast('error', offlineRunText);
          if (kind === 'examples') {
            runCount.current -= 1;
            setExamplesRun(null);
          } else if (kind === 'custom') setCustomRun(null);
          else {
            setSubmission(null);
            submits.current = Math.max(0, submits.current - 1);
          }
        } else {
          show({ output: { passed: false, error: requestErrorText(e) } });
          failedNow.current = addFailure();
          if (kind === 'submit') submitted(false, 'error');
        }
      } finally {
        saveCode(id, lang, text);
        copy.saved(practiceCodeIdentity(id, lang), text);
        setBusy(null);
      }
    },
    [problem, busy, fields, custom, narrow, queryClient, showToast, hints, addFailure, timer.finish, copy],
  );

  const openCustom = useCallback(() => {
    setCustomOpen(true);
    setFocusToken((n) => n + 1);
    if (narrow) setMobileTab('result');
  }, [narrow]);

  const keys = useRef({ run, switchLanguage, languages, resetAsk });
  keys.current = { run, switchLanguage, languages, resetAsk };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || keys.current.resetAsk) return;
      if (e.key === 'Enter') {
        e.preventDefault();
        e.stopPropagation();
        void keys.current.run(e.shiftKey ? 'submit' : 'examples');
        return;
      }
      const digit = /^Digit([1-5])$/.exec(e.code)?.[1] ?? (/^[1-5]$/.test(e.key) ? e.key : null);
      if (digit && !e.shiftKey && !e.altKey) {
        const l = keys.current.languages[Number(digit) - 1];
        e.preventDefault();
        e.stopPropagation();
        if (l) keys.current.switchLanguage(l);
      }
    };
    // capture: ahead of the editor's own Ctrl+Enter
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  const confirmReset = () => {
    const starter = cleanTail(starters[current.short] ?? '');
    setCode(starter);
    setStale(false);
    if (problemId) {
      saveCode(problemId, language, starter, { onlyExisting: true });
      if (savedCode(problemId, language) === starter) copy.saved(practiceCodeIdentity(problemId, language), starter);
      else copy.edit(starter);
    }
    setResetAsk(false);
  };

  // Header targets
  const details = playlist.data;
  let back: Back = role === 3 ? { label: 'Back to DSA Practice', href: '/dsa' } : { label: codingProblems, href: '/panel/coding_problem' };
  if (dsaPlaylist && details) back = { label: `Back to ${details.playlist.name}`, href: `/dsa/card?id=${encodeURIComponent(dsaPlaylist)}` };
  else if (staffPlaylistApplies && details?.playlist.name) {
    back = {
      label: `Back to ${details.playlist.name}`,
      href: mayEditPlaylists ? `/panel/coding_problem/playlists/view?id=${encodeURIComponent(staffPlaylist)}` : back.href,
    };
  }
  const place = details && problemId ? neighbours(details.questions, problemId) : null;
  const hrefOf = (q: PlaylistQuestion) => {
    const id = encodeURIComponent(String(q.question_id));
    if (dsaPlaylist) return `/app/code_editor/problem?problemId=${id}&playlist_id=${encodeURIComponent(dsaPlaylist)}`;
    const base = role === 3 ? '/app/code_editor/problem' : '/panel/code_editor/problem';
    return `${base}?problemId=${id}&playlist=${encodeURIComponent(staffPlaylist)}`;
  };

  const running = busy !== null;
  const hasResult = Boolean(examplesRun || customRun || submission);

  const statement = problem ? (
    <TabSet
      value={statementTab}
      onChange={setStatementTab}
      keepMounted
      tabs={[
        { value: 'problem', label: 'Problem', content: <StatementPanel problem={problem} /> },
        { value: 'hints', label: hintsTabLabel(hints, failed), content: <HintsTab hints={hints} failed={failed} /> },
        { value: 'notes', label: 'Notes', content: <NotesTab problemId={problemId} /> },
        // loaded when looked at, so the list is fresh after new submissions
        { value: 'submissions', label: 'Submissions', content: statementTab === 'submissions' ? <SubmissionsTab problemId={problemId} /> : null },
      ]}
    />
  ) : null;

  const editorPanel = (
    <NeedsInternetNotice title={codingProblems} keepOpen>
      <SectionCard
        className="problem-editor"
        title={
          <Group gap="xs" component="span">
            <span>{current.file}</span>
            <Text span size="xs" c="dimmed" fw={400} role="status" className="code-status">
              {codeStatusText[codeStatus]}
            </Text>
          </Group>
        }
        actions={
          <Button size="xs" variant="subtle" title="Reset code to starter template" leftSection={<IconRefresh size={iconSize.inline} />} onClick={() => setResetAsk(true)}>
            Reset
          </Button>
        }
      >
        {stale ? <StaleDraftNotice copy={copy} onCode={setCode} onClose={() => setStale(false)} /> : null}
        <Box style={{ minHeight: 460, height: 460, border: '1px solid var(--mantine-color-gray-3)', borderRadius: 4 }}>
          <CodeEditor value={code} languageId={current.editorId} fontSize={14} onChange={edit} handle={editor} />
        </Box>
        {narrow ? (
          <Group gap={4} mt="xs" aria-label="Insert characters">
            {keyRow.map((k) => (
              <Button key={k} size="compact-sm" variant="default" ff="monospace" aria-label={k === 'Tab' ? 'Tab' : `Insert ${k}`} onClick={() => editor.current?.insert(k === 'Tab' ? '    ' : k)}>
                {k}
              </Button>
            ))}
          </Group>
        ) : null}
        <Group mt="sm" gap="sm" justify="space-between">
          <Group gap="sm">
            <Button variant="default" leftSection={<IconPlayerPlay size={iconSize.inline} />} disabled={!problem || running} onClick={() => void run('examples')}>
              {busy === 'examples' ? 'Running...' : 'Run examples'}
            </Button>
            <Button variant="default" disabled={!problem} onClick={openCustom}>
              Run my input
            </Button>
            <Button leftSection={<IconUpload size={iconSize.inline} />} disabled={!problem || running} onClick={() => void run('submit')}>
              {busy === 'submit' ? 'Submitting...' : 'Submit'}
            </Button>
          </Group>
          <Text size="xs" c="dimmed">
            Ctrl + Enter
          </Text>
        </Group>
      </SectionCard>
    </NeedsInternetNotice>
  );

  const shown =
    busy !== null ? null : asked === 'examples' ? examplesRun : asked === 'custom' ? customRun : asked === 'submit' ? submission : null;
  const results = (
    <Stack gap="md" className="problem-results" aria-live="polite">
      {customOpen && problem ? (
        <CustomInputForm fields={fields} state={custom} onChange={setCustom} onRun={() => void run('custom')} busy={running} focusToken={focusToken} />
      ) : null}
      {shown && asked === 'examples' && examplesRun ? (
        <ExamplesResult examples={examples} result={examplesRun} onRunMyInput={openCustom} />
      ) : shown && asked === 'custom' && customRun ? (
        <CustomResult run={customRun} />
      ) : shown && asked === 'submit' && submission ? (
        <VerdictPanel submission={submission} languageLabel={current.label} problemId={problemId} onRunMyInput={openCustom} />
      ) : (
        <ResultIdle running={running} />
      )}
    </Stack>
  );

  const header = (
    <ProblemHeader
      problem={problem}
      back={back}
      place={place}
      hrefOf={hrefOf}
      language={current}
      languages={languages}
      onLanguage={switchLanguage}
      modKey="Ctrl"
      timer={<TimerControl timer={timer} />}
      addToPlaylist={
        mayEditPlaylists && problemId ? (
          <Button size="xs" variant="default" leftSection={<IconPlaylist size={iconSize.inline} />} onClick={() => setPlaylistAsk(true)}>
            Add to playlist
          </Button>
        ) : null
      }
    />
  );

  // An address without a problem, or with one the server does not have or could not give: the
  // page says so, with no editor to type into and no run to start.
  if (problemLoad === 'missing' || problemLoad === 'failed') {
    return (
      <Box className="practice-problem practice-problem-state" px={sidePadding(width)} py="md">
        <Button component={Link} href={back.href} variant="subtle" size="xs" leftSection={<IconArrowLeft size={iconSize.inline} />} mb="md">
          {back.label}
        </Button>
        <SectionCard>
          {problemLoad === 'failed' ? (
            <ErrorState message="Could not load this problem. Check your connection and try again." onRetry={() => setLoadTry((n) => n + 1)} />
          ) : problemId ? (
            <EmptyState titleOrder={1} title="Problem not found" message="This problem may have been removed, or the link is old." />
          ) : (
            <EmptyState titleOrder={1} title="No problem selected" message="Pick a problem from the list to start solving." />
          )}
        </SectionCard>
      </Box>
    );
  }

  return (
    <Box className="practice-problem" px={sidePadding(width)} py="md">
      {header}
      {narrow ? (
        <Tabs value={mobileTab} onChange={(v) => v && setMobileTab(v as MobileTab)} keepMounted>
          <Tabs.List mb="md">
            <Tabs.Tab value="problem">Problem</Tabs.Tab>
            <Tabs.Tab value="code">Code</Tabs.Tab>
            <Tabs.Tab value="result">
              <Indicator disabled={!hasResult} size={8} offset={-2}>
                Result
              </Indicator>
            </Tabs.Tab>
          </Tabs.List>
          <Tabs.Panel value="problem">{statement}</Tabs.Panel>
          <Tabs.Panel value="code">{editorPanel}</Tabs.Panel>
          <Tabs.Panel value="result">{results}</Tabs.Panel>
        </Tabs>
      ) : (
        <Group align="flex-start" gap="lg" wrap="nowrap">
          <Box style={{ flex: '1 1 0', minWidth: 0 }}>{statement}</Box>
          <Stack style={{ flex: '1 1 0', minWidth: 0 }} gap="md">
            {editorPanel}
            {results}
          </Stack>
        </Group>
      )}
      {!narrow && problem ? (
        <Box mt="lg">
          <HintLadder hints={hints} failed={failed} />
        </Box>
      ) : null}
      {mayEditPlaylists && problemId ? (
        <AddToPlaylistDialog
          opened={playlistAsk}
          onClose={() => setPlaylistAsk(false)}
          problemId={problem?.question.id ?? problemId}
          problemName={problem?.question.name ?? ''}
          userId={userId}
        />
      ) : null}
      <ConfirmDialog
        opened={resetAsk}
        title="Reset code?"
        message={`This replaces your current code with the starter template for ${current.label.toUpperCase()}. Your saved progress for this language will be lost.`}
        cancelLabel="Cancel"
        confirmLabel="Reset code"
        onCancel={() => setResetAsk(false)}
        onConfirm={confirmReset}
      />
    </Box>
  );
}
