// The contest layout of the problem page: a learner working through a contest attempt, or staff
// trying bank problems and playlists. Statement, editor and test cases beside each other, with
// the contest's countdown or an attempt timer in the header.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useRouter } from 'next/router';
import Link from '@/components/AppLink';
import { Alert, Box, Button, Stack } from '@mantine/core';
import { ConfirmDialog, EmptyState, ErrorState, LoadingState, usePageTitle } from '@/ui';
import { IconInfoCircle, IconPlaylist, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { CodeEditor } from '@/components/editor/CodeEditor';
import { ProblemStatement } from '@/features/practice/ProblemStatement';
import { TestCasePanel, type RunResult, type TestCaseAction } from '@/features/practice/TestCasePanel';
import { VerdictView } from '@/features/practice/VerdictView';
import { FullScreenPrompt } from '@/features/online-tests/test-page/TestDialogs';
import { AddToPlaylistDialog } from '@/features/practice/AddToPlaylistDialog';
import { useFullScreen } from '@/hooks/useFullScreen';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { attemptEnded, setProblems, storeHolds, type HackathonProblems } from '@/store/hackathonSlice';
import { contestOf, endHackathon, fetchAttempts, fetchHackathon } from '@/features/hackathons';
import { resultHrefFor } from '@/features/hackathons/links';
import { backInApp } from '@/lib/routing/inAppBack';
import {
  cleanTail, contestAvailable, contestCodeIdentity, contestErrorText, contestLanguages, countdownText, currentAfterStarters, dropAttemptDrafts,
  fetchProblem, languageByName, neighbours, practiceCodeIdentity, problemPageTitle, publicCaseText, saveCode, savedCode, submitCode,
  useCodeCopy, useFailedAttempts, usePlaylist, useProblemTimer, type ContestLanguage,
  type JudgeResult, type LanguageName, type LoadedProblem, type PlaylistQuestion, type ShortKey, type SubmitBody,
} from '@/features/practice';
import { ContestHeader, Countdown, type Crumb } from './ContestHeader';
import { HeaderTimer } from './HeaderTimer';
import { ProblemListDrawer } from './ProblemListDrawer';
import { StaleDraftNotice } from '@/features/practice/StaleDraftNotice';
import { AttemptProgressStore } from './attemptProgress';

const codingProblems = 'Coding Problems';
const narrowBelow = 1024;
const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v) ?? '';
const noHints: never[] = [];
const untimedLabel = 'No time limit';
const untimedNotice = "This contest's time limit isn't known, so your attempt stays open until you press Submit.";

function useNarrow(): boolean {
  const [narrow, setNarrow] = useState(false);
  useEffect(() => {
    const on = () => setNarrow(window.innerWidth < narrowBelow);
    on();
    window.addEventListener('resize', on);
    return () => window.removeEventListener('resize', on);
  }, []);
  return narrow;
}

/** Seconds left until `deadline` (ms), ticking once a second from the clock. */
function useSecondsLeft(deadline: number | null): number | null {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (deadline === null) return;
    setNow(Date.now());
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, [deadline]);
  return deadline === null ? null : Math.max(0, Math.ceil((deadline - now) / 1000));
}

type ContestLoad = 'idle' | 'loading' | 'missing' | 'failed';

const notFoundReply = (e: unknown) => (e as { response?: { status?: number } } | null)?.response?.status === 404;

/** The server lists the attempt as ended; an unreadable answer opens it as before. */
async function attemptIsEnded(hackathonId: string, attempt: string): Promise<boolean> {
  try {
    const found = (await fetchAttempts(hackathonId)).find((a) => a.attachmentId === attempt);
    return found?.status === 'ended';
  } catch (e) {
    console.warn('Failed to read the attempts:', e);
    return false;
  }
}

export interface ContestProblemLayoutProps {
  /** The staff route: the page's own remaining time stays 0, so no submission carries the attempt. */
  staff?: boolean;
}

const noContest: HackathonProblems = { problemIds: [], totalTime: 0, problemName: [] };

/** One contest and attempt per mount: another one in the address (history back or forward) starts afresh. */
export function ContestProblemLayout(props: ContestProblemLayoutProps) {
  const { query } = useRouter();
  return <ContestAttemptLayout key={`${one(query.hackathonId)}|${one(query.attachmentId)}`} {...props} />;
}

function ContestAttemptLayout({ staff = false }: ContestProblemLayoutProps) {
  const router = useRouter();
  const problemId = one(router.query.problemId);
  const playlistQuery = one(router.query.playlist);
  const hackathonId = one(router.query.hackathonId);
  const attempt = one(router.query.attachmentId);
  const inContest = Boolean(hackathonId || attempt);
  const role = Number(useAppSelector((s) => s.userData.role_id)) || 0;
  const userId = String(useAppSelector((s) => s.userData.user_id) ?? '');
  const store = useAppSelector((s) => s.hackathonSlice);
  // only what the store holds for this very contest and attempt; anything else is read again
  const held = inContest && storeHolds(store, hackathonId, attempt);
  const ended = Boolean(attempt) && store.ended.includes(attempt);
  const contest = held && !ended ? store : noContest;
  const dispatch = useAppDispatch();
  const { showToast } = useToast();
  const narrow = useNarrow();
  const fullScreen = useFullScreen();
  const mayEditPlaylists = role === 1 || role >= 6;
  const playlistApplies = !inContest && Boolean(playlistQuery) && (role === 1 || role === 3 || role >= 6);
  const playlist = usePlaylist(playlistApplies ? playlistQuery : null);
  // the problem the learner is on and the attempt's own deadline, through a reload or a return
  const progress = useMemo(() => new AttemptProgressStore(hackathonId, attempt, userId), [hackathonId, attempt, userId]);

  // A reload empties the memory-only contest store, and it may hold another contest or attempt:
  // read the contest again rather than count down from 0 or show another contest's problems.
  const contestKnown = held && !ended;
  const [contestLoad, setContestLoad] = useState<ContestLoad>('idle');
  const [loadTry, setLoadTry] = useState(0);
  useEffect(() => {
    if (!router.isReady || !inContest || contestKnown || ended) return;
    // without the contest's id only the query's problem can be shown
    if (!hackathonId) {
      setContestLoad(problemId ? 'idle' : 'missing');
      return;
    }
    let live = true;
    setContestLoad('loading');
    fetchHackathon(hackathonId)
      .then(async (h) => {
        if (!live) return;
        if (!h) {
          setContestLoad('missing');
          return;
        }
        // an attempt the server already ended is not opened again
        if (attempt && (await attemptIsEnded(hackathonId, attempt))) {
          if (!live) return;
          progress.remove();
          dispatch(attemptEnded(attempt));
          setContestLoad('idle');
          return;
        }
        if (!live) return;
        dispatch(setProblems(contestOf(h, attempt)));
        setContestLoad('idle');
      })
      .catch((e) => {
        if (!live) return;
        console.warn('Failed to load the contest:', e);
        setContestLoad(notFoundReply(e) ? 'missing' : 'failed');
      });
    return () => {
      live = false;
    };
  }, [router.isReady, inContest, hackathonId, attempt, problemId, contestKnown, ended, dispatch, loadTry, progress]);

  // Both the countdown and the page's remaining time start from the allowed time once it is known.
  // A contest whose time is not known (missing, 0 or unreadable) never ends on its own, and
  // neither does one with no problem to work on: its state screen is all there is to see.
  const timeLimited = contest.totalTime > 0;
  const hasWork = Boolean(problemId) || contest.problemIds.length > 0;
  const [deadline, setDeadline] = useState<number | null>(null);
  useEffect(() => {
    if (!(inContest && timeLimited && hasWork && !ended)) {
      setDeadline(null);
      return;
    }
    // an attempt opened before runs out when it first would have, not a full allowed time later
    const kept = progress.read()?.deadline ?? null;
    const d = kept ?? Date.now() + contest.totalTime * 60_000;
    if (kept === null) progress.write({ deadline: d });
    setDeadline(d);
  }, [inContest, timeLimited, hasWork, contest.totalTime, ended, progress]);
  const secondsLeft = useSecondsLeft(deadline);
  // while no allowed time is known, a learner's attempt still counts as running
  const remaining = staff || ended ? 0 : secondsLeft ?? (attempt ? Infinity : 0);
  const untimed = inContest && !ended && !timeLimited && (contestKnown || (router.isReady && !hackathonId && Boolean(problemId)));

  const [index, setIndex] = useState(() => progress.read()?.index ?? 0);
  useEffect(() => {
    if (!ended) progress.write({ index });
  }, [index, ended, progress]);
  const shownId = problemId || (attempt ? String(contest.problemIds[Math.min(index, contest.problemIds.length - 1)] ?? '') : '');
  const isLast = index >= contest.problemIds.length - 1;

  const [problem, setProblem] = useState<LoadedProblem | null>(null);
  // the problem id the shown problem was loaded for: a request never sends another one
  const [loadedFor, setLoadedFor] = useState('');
  const [starters, setStarters] = useState<Partial<Record<ShortKey, string>>>({});
  const [language, setLanguage] = useState<LanguageName>('javascript');
  const [code, setCode] = useState('');
  const [runResult, setRunResult] = useState<RunResult | null>(null);
  const [verdict, setVerdict] = useState<JudgeResult | null>(null);
  const [showVerdict, setShowVerdict] = useState(false);
  const [busy, setBusy] = useState<'run' | 'submit' | null>(null);
  const [side, setSide] = useState<'statement' | 'editor'>('statement');
  const [drawer, setDrawer] = useState(false);
  const [resetAsk, setResetAsk] = useState(false);
  const [playlistAsk, setPlaylistAsk] = useState(false);
  const [ending, setEnding] = useState(false);
  const [fullScreenAsk, setFullScreenAsk] = useState(false);
  const timer = useProblemTimer();
  const { failed, addFailure } = useFailedAttempts(userId, shownId, noHints, () => {});
  // The typed code per problem and language: the attempt's own in a contest, else the practice page's.
  const { copy } = useCodeCopy();
  const [stale, setStale] = useState(false);
  const attemptKey = attempt || hackathonId;
  const identityOf = useCallback(
    (id: string, lang: LanguageName) => (inContest ? contestCodeIdentity(attemptKey, id, lang) : practiceCodeIdentity(id, lang)),
    [inContest, attemptKey],
  );
  const now = useRef({ code, language, shownId, starters });
  now.current = { code, language, shownId, starters };

  usePageTitle(problemPageTitle(problem?.question.name), { exact: true });

  // asked once the attempt is known not to have ended (an ended one is never entered again) and
  // there is something to work on: a state screen goes to no full screen
  const checking = inContest && !contestKnown && !ended && Boolean(hackathonId) && contestLoad !== 'missing' && contestLoad !== 'failed';
  const workable = hasWork && contestLoad !== 'missing' && contestLoad !== 'failed';
  const askedFullScreen = useRef(false);
  useEffect(() => {
    if (ended) setFullScreenAsk(false);
    else if (router.isReady && attempt && !checking && workable && !askedFullScreen.current) {
      askedFullScreen.current = true;
      setFullScreenAsk(true);
    }
  }, [router.isReady, attempt, ended, checking, workable]);

  // The start code (the stored code outside a contest, else the starter), under the kept draft if there is one.
  const codeFor = useCallback(
    (id: string, lang: LanguageName, s: Partial<Record<ShortKey, string>>) => {
      const starter = s[languageByName(lang)!.short] ?? '';
      const saved = inContest ? undefined : savedCode(id, lang);
      const opened = copy.open(identityOf(id, lang), saved !== undefined ? cleanTail(saved) : starter, { stored: saved !== undefined });
      // in a contest the draft is the learner's own work over a starter: it simply comes back
      setStale(opened.stale && !inContest);
      return opened.code;
    },
    [inContest, copy, identityOf],
  );

  useEffect(() => {
    if (!shownId) return;
    let live = true;
    setRunResult(null);
    setShowVerdict(false);
    fetchProblem(shownId, { attachment: Boolean(attempt) })
      .then((loaded) => {
        if (!live || !loaded) return;
        const s: Partial<Record<ShortKey, string>> = {};
        for (const c of loaded.languages) {
          const l = contestLanguages.find((x) => x.language.short === c.language);
          if (l && s[l.language.short] === undefined) s[l.language.short] = typeof c.starter_code === 'string' ? c.starter_code : '';
        }
        const lang = currentAfterStarters(now.current.language, s);
        setProblem(loaded);
        setLoadedFor(shownId);
        setStarters(s);
        setLanguage(lang);
        setCode(codeFor(shownId, lang, s));
      })
      .catch((e) => console.warn('Error fetching problem:', e));
    return () => {
      live = false;
    };
  }, [shownId, index, attempt, codeFor]);

  const available = useMemo(() => contestAvailable(starters), [starters]);
  const current: ContestLanguage = contestLanguages.find((c) => c.language.name === language)!;

  const chooseLanguage = useCallback(
    (l: ContestLanguage) => {
      const { language: from, shownId: id, starters: s } = now.current;
      if (l.language.name === from) return;
      setLanguage(l.language.name);
      setCode(id ? codeFor(id, l.language.name, s) : s[l.language.short] ?? '');
    },
    [codeFor],
  );

  const edit = useCallback(
    (text: string) => {
      setCode(text);
      copy.edit(text);
    },
    [copy],
  );

  const endContest = useCallback(async () => {
    if (ending) return;
    setEnding(true);
    try {
      if (!hackathonId) throw new Error('no contest');
      await endHackathon(hackathonId, attempt);
      // the attempt is over: it never opens again in this visit, and its typed code goes
      copy.discard();
      progress.remove();
      if (attempt) {
        dispatch(attemptEnded(attempt));
        dropAttemptDrafts(attemptKey);
      }
      showToast('success', 'Hackathon ended successfully');
      // opened straight from a link there is no page of ours to go back to: the contest's own page
      backInApp(router, `${staff ? '/panel' : '/app'}/hackathon/open_hackathon?hackathonId=${encodeURIComponent(hackathonId)}`);
    } catch {
      showToast('error', 'Something went wrong');
    } finally {
      setEnding(false);
    }
  }, [ending, hackathonId, attempt, attemptKey, copy, progress, dispatch, showToast, router, staff]);

  // The countdown at 0 ends the contest once, without any action of the learner.
  const endedByTime = useRef(false);
  const endNow = useRef(endContest);
  endNow.current = endContest;
  useEffect(() => {
    if (secondsLeft === 0 && inContest && !endedByTime.current) {
      endedByTime.current = true;
      void endNow.current();
    }
  }, [secondsLeft, inContest]);

  const request = useCallback(
    async (kind: 'run' | 'submit') => {
      if (!problem || busy || ended || loadedFor !== now.current.shownId) return;
      const { code: text, language: lang, shownId: id } = now.current;
      const body: SubmitBody & { attachment_id?: string; attachment_type?: string } = {
        question_id: problem.question.id,
        lang: languageByName(lang)!.short,
        code: text,
      };
      if (kind === 'run') {
        const cases = publicCaseText(problem.question);
        if (cases !== undefined) body.case = cases;
      } else if (attempt && remaining > 0) {
        body.attachment_id = attempt;
        body.attachment_type = 'hackathon';
      }
      setBusy(kind);
      try {
        const result = await submitCode(body);
        if (!result.output.passed) addFailure();
        if (kind === 'run') setRunResult(result);
        else {
          setVerdict(result);
          if (result.output.passed) timer.finish();
          if (inContest) {
            if (isLast) void endContest();
            else setIndex((i) => i + 1);
          } else setShowVerdict(true);
          if (narrow) setSide('statement');
        }
      } catch (e) {
        addFailure();
        const failedResult: JudgeResult = { output: { passed: false, error: contestErrorText(e) } };
        if (kind === 'run') setRunResult(failedResult);
        else {
          // no judged answer: the learner stays on this problem and may submit again
          setVerdict(failedResult);
          setShowVerdict(true);
          if (inContest) setRunResult(null);
          if (narrow) setSide('statement');
        }
      } finally {
        saveCode(problem.question.id, lang, text);
        // in a contest the attempt's draft stays: it is what a reload of the attempt shows again
        if (!inContest) copy.saved(identityOf(id, lang), text);
        setBusy(null);
      }
    },
    [problem, busy, ended, loadedFor, attempt, remaining, addFailure, timer.finish, inContest, isLast, endContest, narrow, copy, identityOf],
  );

  const keys = useRef({ request, chooseLanguage, available, blocked: resetAsk || fullScreenAsk });
  keys.current = { request, chooseLanguage, available, blocked: resetAsk || fullScreenAsk };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || keys.current.blocked) return;
      if (e.key === 'Enter') {
        e.preventDefault();
        e.stopPropagation();
        void keys.current.request(e.shiftKey ? 'submit' : 'run');
        return;
      }
      const digit = /^Digit([1-5])$/.exec(e.code)?.[1] ?? (/^[1-5]$/.test(e.key) ? e.key : null);
      if (digit && !e.shiftKey && !e.altKey) {
        e.preventDefault();
        e.stopPropagation();
        const l = keys.current.available[Number(digit) - 1];
        if (l) keys.current.chooseLanguage(l);
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  // Header targets
  const playlistHref = playlistApplies ? `/panel/coding_problem/playlists/view?id=${encodeURIComponent(playlistQuery)}` : null;
  const listHref = role === 3 ? '/dsa' : '/panel/coding_problem';
  const back = inContest
    ? null
    : playlistApplies && mayEditPlaylists
      ? { href: playlistHref!, tooltip: 'Back to playlist' }
      : { href: listHref, tooltip: 'Back to problem list' };
  const details = playlist.data;
  const place = playlistApplies && details && shownId ? neighbours(details.questions, shownId) : null;
  const problemBase = role === 3 ? '/app/code_editor/problem' : '/panel/code_editor/problem';
  const hrefOf = (q: PlaylistQuestion) => `${problemBase}?problemId=${encodeURIComponent(String(q.question_id))}&playlist=${encodeURIComponent(playlistQuery)}`;
  const drawerHref = (id: number | string, fromPlaylist: boolean) =>
    fromPlaylist ? hrefOf({ question_id: id } as PlaylistQuestion) : `${problemBase}?problemId=${encodeURIComponent(String(id))}`;
  const playlistName = details?.playlist.name || 'Playlist';
  const crumbs: Crumb[] = [];
  if (playlistApplies && mayEditPlaylists) crumbs.push({ label: playlistName, href: playlistHref! });
  else crumbs.push({ label: role === 3 ? 'DSA Practice' : codingProblems, href: listHref });
  if (playlistApplies && !mayEditPlaylists) crumbs.push({ label: playlistName, onClick: () => setDrawer(true) });

  const confirmReset = () => {
    // the stored code changes only at the next run or submission; the draft follows the editor
    edit(starters[current.language.short] ?? '');
    setStale(false);
    setResetAsk(false);
  };

  const listHrefForState = `${staff ? '/panel' : '/app'}/hackathon`;
  const backToList = (
    <Button component={Link} href={listHrefForState} variant="light">
      Back to hackathons
    </Button>
  );
  const contestState = !inContest ? null : ended ? (
    <EmptyState
      title="This attempt has ended"
      message="Its submissions are recorded. Start the contest again from its page to make a new attempt."
      action={
        hackathonId ? (
          <Button component={Link} href={resultHrefFor(role, hackathonId)} variant="light">
            View result
          </Button>
        ) : (
          backToList
        )
      }
    />
  ) : contestLoad === 'loading' ? (
    <LoadingState label="Loading contest…" />
  ) : contestLoad === 'missing' ? (
    <EmptyState title="Hackathon Not Found" message="The contest may have been removed, or the link is old." action={backToList} />
  ) : contestLoad === 'failed' ? (
    <ErrorState message="Could not load this contest. Check your connection and try again." onRetry={() => setLoadTry((n) => n + 1)} />
  ) : contestKnown && !hasWork ? (
    <EmptyState title="No problems to open" message="This contest has no problems to open." action={backToList} />
  ) : !contestKnown && !problemId ? (
    // nothing read yet (the address is still being read): no editor, no Submit
    <LoadingState label="Loading contest…" />
  ) : null;
  // the contest's own controls only while there is a contest to work on
  const contestOpen = inContest && !ended && contestState === null;
  // a state screen names no problem that is not coming
  if (problem || !contestState) crumbs.push({ label: problem?.question.name ?? 'Loading…' });

  const onAction = (a: TestCaseAction) => void request(a === 'RUN' ? 'run' : 'submit');
  const statement = showVerdict && verdict ? (
    <VerdictView result={verdict} languageLabel={current.language.label} onBack={() => setShowVerdict(false)} />
  ) : (
    <ProblemStatement problem={problem} problemId={shownId} attachmentId={attempt || null} failedAttempts={failed} />
  );
  const editorSide = (
    <Stack gap="sm" style={{ minWidth: 0 }}>
      {stale ? <StaleDraftNotice copy={copy} onCode={setCode} onClose={() => setStale(false)} /> : null}
      <Box style={{ height: 420, border: '1px solid var(--mantine-color-gray-3)', borderRadius: 4 }}>
        <CodeEditor value={code} languageId={current.language.editorId} fontSize={14} onChange={edit} />
      </Box>
      <TestCasePanel
        testCases={problem?.question.public_test_case}
        result={runResult}
        running={busy === 'run'}
        submitting={busy === 'submit'}
        show={inContest}
        current={isLast}
        submitDisabled={!problem}
        onAction={onAction}
        problemKey={`${shownId}:${index}`}
      />
    </Stack>
  );

  return (
    <Box className="contest-problem" mih="100vh">
      <ContestHeader
        back={back}
        onProblemList={() => setDrawer(true)}
        place={place}
        hrefOf={hrefOf}
        crumbs={crumbs}
        narrowSide={narrow ? side : null}
        onSwitchSide={() => setSide((s) => (s === 'statement' ? 'editor' : 'statement'))}
        language={current}
        languages={available}
        onLanguage={chooseLanguage}
        timer={
          inContest ? (
            contestOpen ? <Countdown text={untimed ? untimedLabel : secondsLeft === null ? '--H:--M:--S' : countdownText(secondsLeft)} /> : null
          ) : (
            <HeaderTimer timer={timer} />
          )
        }
        addToPlaylist={
          !inContest && shownId && mayEditPlaylists ? (
            <Button size="xs" variant="default" leftSection={<IconPlaylist size={iconSize.inline} />} onClick={() => setPlaylistAsk(true)}>
              Add to playlist
            </Button>
          ) : null
        }
        onReset={() => setResetAsk(true)}
        editorControls={!contestState}
        contestSubmit={contestOpen ? { onSubmit: () => void endContest(), busy: ending } : null}
      />
      <Box p="md">
        {contestState ? (
          contestState
        ) : (
          <>
            {untimed && contestOpen ? (
              <Alert role="status" color="blue" variant="light" icon={<IconInfoCircle size={iconSize.inline} />} mb="md" className="contest-untimed">
                {untimedNotice}
              </Alert>
            ) : null}
            {narrow ? (
          side === 'statement' ? statement : editorSide
        ) : (
          <Box style={{ display: 'grid', gridTemplateColumns: '2fr 3fr', gap: 'var(--mantine-spacing-md)', alignItems: 'start' }}>
            <Box style={{ minWidth: 0 }}>{statement}</Box>
            {editorSide}
          </Box>
        )}
          </>
        )}
      </Box>
      <ProblemListDrawer
        opened={drawer}
        onClose={() => setDrawer(false)}
        playlistId={playlistApplies ? playlistQuery : null}
        playlistHref={playlistApplies && mayEditPlaylists ? playlistHref : null}
        contestNames={inContest ? contest.problemName : null}
        currentId={shownId}
        hrefOf={drawerHref}
      />
      {!inContest && shownId && mayEditPlaylists ? (
        <AddToPlaylistDialog opened={playlistAsk} onClose={() => setPlaylistAsk(false)} problemId={problem?.question.id ?? shownId} problemName={problem?.question.name ?? ''} userId={userId} />
      ) : null}
      <ConfirmDialog
        opened={resetAsk}
        title="Reset code?"
        message={`This replaces your current code with the starter template for ${current.language.label}. Your saved progress for this language will be lost.`}
        cancelLabel="Cancel"
        confirmLabel="Reset code"
        onCancel={() => setResetAsk(false)}
        onConfirm={confirmReset}
      />
      <FullScreenPrompt
        opened={fullScreenAsk}
        onOk={() => {
          setFullScreenAsk(false);
          void fullScreen.tryEnterFullScreen();
        }}
      />
    </Box>
  );
}
