// A coding question of a preparation test: the shared statement and test-case panels beside the
// editor. Runs and submissions go to the judge; a submission belongs to the section's attachment.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Box, Button, Grid, Group, Stack } from '@mantine/core';
import { CodeMirrorEditor } from '@/components/editor/CodeMirrorEditor';
import { ProblemStatement } from '@/features/practice/ProblemStatement';
import { TestCasePanel, type RunResult, type TestCaseAction } from '@/features/practice/TestCasePanel';
import {
  contestAvailable, readProblemRecord, contestErrorText, contestLanguages, currentAfterStarters, fetchProblem, languageByName, publicCaseText, submitCode,
  unanswered, useFailedAttempts, type LanguageName, type LoadedProblem, type ShortKey, type SubmitBody,
} from '@/features/practice';
import { codeLangKey, type CodeDrafts, type RunnerQuestion } from '@/features/placement/runner/runner';

const noHints: never[] = [];

/** The judge refused to run: it counts as nothing. */
const runUnavailable = (e: unknown) => {
  const data = (e as { response?: { data?: unknown } } | null)?.response?.data;
  return Boolean(data && typeof data === 'object' && (data as { code?: unknown }).code === 'RUN_UNAVAILABLE');
};

export interface CodingQuestionProps {
  question: RunnerQuestion;
  attemptId: string;
  attachmentId: string;
  userId: string;
  /** Time up, submitting the test, or another tab holds it. */
  frozen: boolean;
  /** Code per question and language, kept by the session for the attempt. */
  codes: CodeDrafts;
  onSubmitted: () => void;
}

export function CodingQuestion({ question, attemptId, attachmentId, userId, frozen, codes, onSubmitted }: CodingQuestionProps) {
  const [loaded, setLoaded] = useState<LoadedProblem | null>(null);
  const [language, setLanguage] = useState<LanguageName>(() => {
    const kept = typeof localStorage !== 'undefined' ? localStorage.getItem(codeLangKey(question.id, attemptId)) : null;
    return kept && languageByName(kept) ? (kept as LanguageName) : 'javascript';
  });
  const [code, setCode] = useState('');
  const [result, setResult] = useState<RunResult | null>(null);
  const [busy, setBusy] = useState<'run' | 'submit' | null>(null);
  const { failed, addFailure } = useFailedAttempts(userId, question.id, noHints, () => {});
  const now = useRef({ code, language });
  now.current = { code, language };

  useEffect(() => {
    let live = true;
    setResult(null);
    const fallback: LoadedProblem = { question: readProblemRecord(question.problem ?? {}, question.id), tags: [], languages: [] };
    fetchProblem(question.id, { attachment: true })
      .then((p) => live && setLoaded(p ?? fallback))
      .catch(() => live && setLoaded(fallback));
    return () => {
      live = false;
    };
  }, [question.id, question.problem]);

  const starters = useMemo(() => {
    const s: Partial<Record<ShortKey, string>> = {};
    for (const c of loaded?.languages ?? []) {
      const l = contestLanguages.find((x) => x.language.short === c.language);
      if (l && s[l.language.short] === undefined) s[l.language.short] = typeof c.starter_code === 'string' ? c.starter_code : '';
    }
    return s;
  }, [loaded]);
  const available = contestAvailable(starters);

  useEffect(() => {
    if (!loaded) return;
    const lang = currentAfterStarters(now.current.language, starters);
    setLanguage(lang);
    setCode(codes.get(`${question.id}:${lang}`) ?? starters[languageByName(lang)!.short] ?? '');
  }, [loaded, starters, question.id, codes]);

  const edit = (text: string) => {
    setCode(text);
    codes.set(`${question.id}:${now.current.language}`, text);
  };

  const choose = (lang: LanguageName) => {
    if (lang === language) return;
    codes.set(`${question.id}:${language}`, code);
    setLanguage(lang);
    localStorage.setItem(codeLangKey(question.id, attemptId), lang);
    setCode(codes.get(`${question.id}:${lang}`) ?? starters[languageByName(lang)!.short] ?? '');
  };

  const request = async (kind: 'run' | 'submit') => {
    if (busy || frozen || !loaded) return;
    const body: SubmitBody & { attachment_id?: string; attachment_type?: string } = {
      question_id: question.id,
      lang: languageByName(now.current.language)!.short,
      code: now.current.code,
    };
    if (kind === 'run') {
      const cases = publicCaseText(loaded.question);
      if (cases !== undefined) body.case = cases;
    } else {
      body.attachment_id = attachmentId;
      body.attachment_type = 'PLACEMENT';
    }
    localStorage.setItem(codeLangKey(question.id, attemptId), now.current.language);
    setBusy(kind);
    try {
      const r = await submitCode(body);
      if (!r.output.passed) addFailure();
      if (kind === 'run') setResult(r);
      else onSubmitted();
    } catch (e) {
      if (runUnavailable(e)) {
        if (kind === 'run') setResult({ output: { passed: false }, unavailable: true });
      } else {
        if (!unanswered(e)) addFailure();
        setResult({ output: { passed: false, error: contestErrorText(e) } });
      }
    } finally {
      setBusy(null);
    }
  };

  const onAction = (a: TestCaseAction) => void request(a === 'RUN' ? 'run' : 'submit');

  return (
    <Grid className="runner-coding" gutter="md" align="flex-start">
      <Grid.Col span={{ base: 12, lg: 5 }} style={{ minWidth: 0 }}>
        <ProblemStatement problem={loaded} problemId={question.id} attachmentId={attachmentId} failedAttempts={failed} />
      </Grid.Col>
      <Grid.Col span={{ base: 12, lg: 7 }} style={{ minWidth: 0 }}>
        <Stack gap="sm">
          <Group gap={6} role="group" aria-label="Language">
            {(available.length ? available : contestLanguages).map((l) => (
              <Button key={l.language.name} size="compact-sm" variant={l.language.name === language ? 'filled' : 'default'} aria-pressed={l.language.name === language} onClick={() => choose(l.language.name)} disabled={frozen}>
                {l.language.label}
              </Button>
            ))}
          </Group>
          <Box style={{ height: 380, border: '1px solid var(--mantine-color-gray-3)', borderRadius: 4 }}>
            <CodeMirrorEditor value={code} languageId={languageByName(language)!.editorId} fontSize={14} onChange={edit} readOnly={frozen || busy === 'submit'} />
          </Box>
          <TestCasePanel
            testCases={loaded?.question.public_test_case}
            result={result}
            running={busy === 'run'}
            submitting={busy === 'submit'}
            show
            current={false}
            submitDisabled={!loaded || frozen}
            onAction={onAction}
            problemKey={question.key}
          />
        </Stack>
      </Grid.Col>
    </Grid>
  );
}
