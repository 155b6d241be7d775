// One company, role or exam: its process, rounds with topics and tests, the full test, the
// entry score with advice, résumés and templates for it, and interview experiences.
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useMemo, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Anchor, Button, Collapse, Group, Menu, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, StatusBadge, TabSet, usePageTitle } from '@/ui';
import { IconDownload, IconStar, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { currentUserId } from '@/lib/auth/currentUser';
import { exportFile, reportSlug } from '@/lib/native';
import { useQueryState } from '@/lib/routing/queryState';
import { entryAdvice, scoreExplanation, scoreNote, topicButton, type AdviceTopic } from '@/features/placement/advice';
import { bandOf } from '@/features/placement/bands';
import {
  bandLabel, entryScore, isFullTest, kindNames, kindOf, roundMinutes, salaryText, testMinutes, testName, topicMastery, type Entry, type Kind,
} from '@/features/placement/catalogue';
import { detailsHref, interviewHref, runnerHref } from '@/features/placement/links';
import { useOfflineOptions } from '@/features/placement/probes';
import {
  fetchSyllabus, placementKeys, putTarget, useEntry, useEntryPlan, useEntryStats, useExperiences, useHistory, useResumeTemplates, useTargets,
  type Attempt, type EntryPlan, type PlanTest, type PlanTopic,
} from '@/features/placement/queries';
import { num, text } from '@/features/placement/records';
import { resumeScoreOf } from '@/features/placement/readiness';
import { fetchMyResumes, readinessKeys } from '@/features/placement/useReadiness';
import { linkedEntryOf, resumeLimit } from '@/features/resume';
import { startDraft } from '@/features/resume/ResumeDialogs';
import { BookmarkButton } from './EntryCard';
import { useBookmarkToggle } from './useBookmarkToggle';
import { syllabusPdf } from './syllabusPdf';
import { counted } from '@/lib/counted';

const bandTone = { strong: 'success', okay: 'warning', weak: 'danger' } as const;
const running = (a: Attempt) => a.ended_at === null || a.ended_at === undefined || a.ended_at === '';

interface Context {
  entry: Entry;
  kind: Kind;
  plan: EntryPlan;
  unfinished: Map<string, Attempt>;
}

function runnerFor(ctx: Context, topic: PlanTopic, test: PlanTest, resume?: Attempt) {
  return runnerHref({
    placementId: test.placementId,
    ctaId: test.id,
    roundType: topic.type,
    topicId: topic.id,
    topicName: topic.name,
    entryId: ctx.entry.com_id,
    entryName: text(ctx.entry.com_name),
    kind: ctx.kind,
    attemptId: resume?.attempt_id,
  });
}

function TestButton({ ctx, topic, test }: { ctx: Context; topic: PlanTopic; test: PlanTest }) {
  if (topic.type === 'INTERVIEW') {
    return (
      <Button component={Link} size="xs" variant="light" href={interviewHref({ ctaId: test.id, attachmentId: test.placementId, topicId: topic.id })}>
        Set up interview
      </Button>
    );
  }
  const resume = ctx.unfinished.get(test.id);
  const taken = ctx.plan.latest.has(test.id);
  return (
    <Button component={Link} size="xs" variant={resume ? 'filled' : 'light'} href={runnerFor(ctx, topic, test, resume)}>
      {resume ? 'Resume test' : taken ? 'Retake test' : 'Start test'}
    </Button>
  );
}

function minutesLeft(a: Attempt, now = Date.now()): number | null {
  const given = num(a.given_time);
  const started = Date.parse(text(a.started_at));
  if (!given || !Number.isFinite(started)) return null;
  return Math.max(0, Math.ceil((started + given * 60_000 - now) / 60_000));
}

function FullTestBlock({ ctx, fullTests }: { ctx: Context; fullTests: { topic: PlanTopic; test: PlanTest }[] }) {
  const name = `${text(ctx.entry.com_name)} full test`;
  if (!fullTests.length) {
    return (
      <SectionCard title={name} className="full-test">
        <Text size="sm">The full test is on the way.</Text>
      </SectionCard>
    );
  }
  const results = fullTests.map((f) => ctx.plan.latest.get(f.test.id)).filter((r) => r !== undefined);
  const last = results.sort((a, b) => Date.parse(text(b.ctaa_created_at ?? b.created_at)) - Date.parse(text(a.ctaa_created_at ?? a.created_at)))[0];
  const taken = last !== undefined;
  const one = fullTests.length === 1;
  return (
    <SectionCard title={name} className="full-test">
      <Stack gap="xs">
        <Text size="sm">{taken ? `Last score ${Math.round(num(last.ctaa_percentage) ?? 0)}%` : 'Not taken yet. Best taken once your weakest topics reach Okay.'}</Text>
        {one ? (
          <Button component={Link} href={runnerFor(ctx, fullTests[0].topic, fullTests[0].test)} w="fit-content">
            {taken ? 'Retake full test' : 'Take full test'}
          </Button>
        ) : (
          <Menu>
            <Menu.Target>
              <Button w="fit-content">{taken ? 'Retake a full test' : 'Choose a full test'}</Button>
            </Menu.Target>
            <Menu.Dropdown>
              {fullTests.map((f, i) => (
                <Menu.Item key={f.test.id} component={Link} href={runnerFor(ctx, f.topic, f.test)}>
                  {testName(f.test.record) || `Full test ${i + 1}`}
                </Menu.Item>
              ))}
            </Menu.Dropdown>
          </Menu>
        )}
      </Stack>
    </SectionCard>
  );
}

function useSyllabusDownload(entry: Entry | null | undefined, plan: EntryPlan | undefined) {
  const client = useQueryClient();
  const { showToast } = useToast();
  const [busy, setBusy] = useState<number | 'all' | null>(null);
  const download = async (only?: number) => {
    if (!entry || !plan || busy !== null) return;
    setBusy(only ?? 'all');
    const id = String(entry.com_id);
    let blob: Blob;
    try {
      const syllabus = await client.fetchQuery({ queryKey: placementKeys.syllabus(id), queryFn: () => fetchSyllabus(id), staleTime: 600_000 });
      blob = await syllabusPdf({ entryName: text(entry.com_name), about: text(entry.com_desc ?? entry.com_description), rounds: plan.rounds, topics: plan.topics, syllabus, only });
    } catch {
      showToast('error', "Couldn't download the syllabus. Please try again.");
      setBusy(null);
      return;
    }
    const name = `${reportSlug(text(entry.com_name))}-${only === undefined ? 'syllabus' : `round-${only + 1}`}.pdf`;
    // a refusal of the native side is shown by the export itself
    await exportFile(blob, name, showToast).catch(() => undefined);
    setBusy(null);
  };
  return { busy, download };
}

function ScoreCard({ entryId, kind, hasInterview }: { entryId: string; kind: Kind; hasInterview: boolean }) {
  const stats = useEntryStats([entryId]);
  const score = entryScore(stats.data?.get(entryId));
  const [open, setOpen] = useState(false);
  return (
    <SectionCard title="Your score here" className="entry-score">
      <Stack gap="xs">
        <Group gap="sm">
          <Title order={3} fz="h2">
            {score === null ? '—' : `${Math.round(score)}%`}
          </Title>
          <StatusBadge tone={score === null ? 'neutral' : bandTone[bandOf(score)]}>{bandLabel(score)}</StatusBadge>
        </Group>
        <Text size="sm" className="score-note">
          {scoreNote(score)}
        </Text>
        <Anchor component="button" type="button" size="sm" onClick={() => setOpen((o) => !o)} aria-expanded={open}>
          How is this score worked out?
        </Anchor>
        <Collapse in={open}>
          <Text size="sm" c="dimmed">
            {scoreExplanation(kind, hasInterview)}
          </Text>
        </Collapse>
      </Stack>
    </SectionCard>
  );
}

function ResumeTab({ entry, kind }: { entry: Entry; kind: Kind }) {
  const userId = currentUserId();
  const router = useRouter();
  const { showToast } = useToast();
  const id = String(entry.com_id);
  const name = text(entry.com_name);
  const resumes = useQuery({ queryKey: readinessKeys.resumes(userId), queryFn: () => fetchMyResumes(), staleTime: 300_000, cacheTime: 600_000 });
  const templates = useResumeTemplates(id, true);
  const mine = (Array.isArray(resumes.data?.data) ? (resumes.data.data as Record<string, unknown>[]) : []).filter(
    (r) => text(linkedEntryOf(r)?.id) === id,
  );
  const all = Array.isArray(resumes.data?.data) ? resumes.data.data.length : 0;
  const picked = (templates.data ?? []).filter((t) => text(t.rt_id ?? t.id) !== '');
  // a new résumé for the entry starts on its first picked template, or on the one chosen
  const makeOne = (template = text(picked[0]?.rt_id ?? picked[0]?.id)) => {
    if (all >= resumeLimit) return showToast('error', 'You can keep up to 10 resumes. Delete one to make room.');
    const draft = startDraft(`Resume for ${name}`, template, { id, name });
    if (!draft) return showToast('error', 'Could not start a new resume here. Try again.');
    void router.push(`/new-resume-builder?draft=${encodeURIComponent(draft)}`);
  };
  return (
    <Stack gap="md">
      <SectionCard
        title="Your resumes for this"
        actions={
          <Button size="xs" variant="light" onClick={() => makeOne()} disabled={resumes.isLoading || templates.isLoading}>
            {`New resume for ${name}`}
          </Button>
        }
      >
        {mine.length ? (
          <Stack gap="xs">
            {mine.map((r) => {
              const s = resumeScoreOf(r);
              return (
                <Group key={text(r.id ?? r.resume_id)} justify="space-between">
                  <Text size="sm">{text(r.resume_name ?? r.name ?? r.file_name) || 'Untitled resume'}</Text>
                  <Group gap="xs">
                    <StatusBadge tone={s !== null && s > 0 ? bandTone[bandOf(s)] : 'neutral'}>{s !== null && s > 0 ? `${Math.round(s)} · ${bandLabel(s)}` : 'Not scored'}</StatusBadge>
                    <Button component={Link} size="xs" variant="light" href={`/new-resume-builder?id=${encodeURIComponent(text(r.id ?? r.resume_id))}`}>
                      Edit
                    </Button>
                  </Group>
                </Group>
              );
            })}
          </Stack>
        ) : (
          <Text size="sm" c="dimmed">
            {`No resume made for ${name} yet.`}
          </Text>
        )}
      </SectionCard>
      <SectionCard title={`Templates for ${name}`} className="resume-templates">
        {templates.isError ? (
          <Text size="sm" role="alert">
            Couldn't load the templates. Check your connection.
          </Text>
        ) : templates.isLoading ? (
          <LoadingState />
        ) : picked.length ? (
          <Stack gap="xs">
            <Text size="sm" c="dimmed">{`Picked for this ${kindNames[kind].one}. Each starts with sample text for you to replace.`}</Text>
            {picked.map((t) => {
              const templateName = text(t.rt_name ?? t.rt_title ?? t.name) || 'Untitled template';
              return (
                <Group key={text(t.rt_id ?? t.id)} justify="space-between" wrap="nowrap" className="picked-template">
                  <Text size="sm">{templateName}</Text>
                  <Button size="xs" variant="light" onClick={() => makeOne(text(t.rt_id ?? t.id))} disabled={resumes.isLoading} aria-label={`Use template ${templateName}`}>
                    Use template
                  </Button>
                </Group>
              );
            })}
            <Button component={Link} href="/app/resume" variant="light" size="xs" w="fit-content">
              Open the Resume Builder
            </Button>
          </Stack>
        ) : (
          <Stack gap="xs">
            <Text size="sm">{`No templates picked for ${name} yet. Any template in the Resume Builder works.`}</Text>
            <Button component={Link} href="/app/resume" variant="light" size="xs" w="fit-content">
              Open the Resume Builder
            </Button>
          </Stack>
        )}
      </SectionCard>
    </Stack>
  );
}

const difficultyValue = (v: unknown) => {
  const n = num(v);
  if (n !== null) return n;
  return { easy: 1, medium: 2, hard: 3 }[text(v).toLowerCase()] ?? null;
};

function ExperiencesTab({ entryId }: { entryId: string }) {
  const list = useExperiences(entryId, true);
  if (list.isError) return <ErrorState message={errorText(list.error)} onRetry={() => void list.refetch()} retrying={list.isFetching} />;
  if (list.isLoading) return <LoadingState />;
  const rows = list.data ?? [];
  if (!rows.length) return <EmptyState title="No interview experiences yet." />;
  const levels = rows.map((r) => difficultyValue(r.cie_difficulty)).filter((d): d is number => d !== null);
  const average = levels.length ? levels.reduce((a, b) => a + b, 0) / levels.length : null;
  const averageText = average === null ? '—' : average <= 1.5 ? 'Easy' : average <= 2.5 ? 'Medium' : 'Hard';
  return (
    <Stack gap="md">
      <Text size="sm">
        <Text span fw={600}>
          Average difficulty:
        </Text>{' '}
        {averageText}
      </Text>
      {rows.map((r, i) => (
        <SectionCard key={text(r.cie_id ?? i)} title={text(r.cie_title ?? r.cie_role) || undefined}>
          <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
            {text(r.cie_experience ?? r.cie_desc ?? r.cie_description)}
          </Text>
        </SectionCard>
      ))}
    </Stack>
  );
}

export default function DetailsPage() {
  useOfflineOptions();
  const [id] = useQueryState('id', { defaultValue: '' });
  const [topicParam] = useQueryState('topic');
  const [subTab] = useQueryState('sub_tab_id');
  const [activeTab, setActiveTab] = useQueryState('activeTab', { defaultValue: 'tests' });
  const entry = useEntry(id);
  const found = entry.data ?? null;
  const kind: Kind = kindOf(found?.com_module_type) ?? 'COMPANY';
  const plan = useEntryPlan(id, Boolean(found));
  const history = useHistory();
  const targets = useTargets();
  const bookmarks = useBookmarkToggle();
  const client = useQueryClient();
  const { showToast } = useToast();
  const pdf = useSyllabusDownload(found, plan.data);
  const [targetBusy, setTargetBusy] = useState(false);
  usePageTitle(found ? text(found.com_name) : 'Details');

  const derived = useMemo(() => {
    const p = plan.data;
    if (!p) return null;
    const testIds = new Set(p.topics.flatMap((t) => t.tests.map((x) => x.id)));
    const unfinished = new Map<string, Attempt>();
    for (const a of history.data ?? []) if (running(a) && testIds.has(text(a.attachment_id))) unfinished.set(text(a.attachment_id), a);
    const fullTests = p.topics.flatMap((topic) => topic.tests.filter((t) => isFullTest(testName(t.record))).map((test) => ({ topic, test })));
    const regular = (t: PlanTopic) => t.tests.filter((x) => !isFullTest(testName(x.record)));
    const topics: AdviceTopic[] = p.topics
      .filter((t) => regular(t).length)
      .map((t) => {
        const tests = regular(t);
        return {
          id: t.id,
          name: t.name,
          mastery: topicMastery(tests.map((x) => x.id), p.latest),
          tests: tests.length,
          interview: t.type === 'INTERVIEW',
          firstTaken: p.latest.has(tests[0].id),
          firstMinutes: testMinutes(tests[0].record),
          taken: tests.filter((x) => p.latest.has(x.id)).length,
        };
      });
    const first = [...unfinished.values()][0];
    const advice = entryAdvice({
      unfinished: first ? { topic: text(first.topic_name), minutesLeft: minutesLeft(first) } : null,
      topics,
      fullTest: { count: fullTests.length, taken: fullTests.some((f) => p.latest.has(f.test.id)) },
    });
    return { unfinished, fullTests, regular, topics, advice, hasInterview: p.topics.some((t) => t.type === 'INTERVIEW') };
  }, [plan.data, history.data]);

  if (!id || (entry.isSuccess && !found)) {
    return <EmptyState titleOrder={1} title="Could not fetch company" message="This page isn’t available." action={<Button component={Link} href="/app/placement_preparation">Back to preparation tests</Button>} />;
  }
  if (entry.isError) {
    return <ErrorState title="Could not fetch company" message={errorText(entry.error)} onRetry={() => void entry.refetch()} retrying={entry.isFetching} />;
  }
  if (!found) return <LoadingState />;

  const entryId = String(found.com_id);
  const name = text(found.com_name);
  const pinned = targets.data?.[kind] && String(targets.data[kind]!.com_id) === entryId;
  const salary = salaryText(found.com_min_salary, found.com_max_salary);
  const rounds = plan.data?.rounds ?? [];
  const totalMinutes = rounds.reduce((s, r) => s + roundMinutes(r), 0);
  const ctx: Context | null = plan.data && derived ? { entry: found, kind, plan: plan.data, unfinished: derived.unfinished } : null;

  const setTarget = async () => {
    setTargetBusy(true);
    try {
      await putTarget(kind, entryId);
      await client.invalidateQueries(placementKeys.targets(currentUserId()));
      showToast('success', `Target ${kindNames[kind].one} set: ${name}. Suggestions updated.`);
    } catch {
      showToast('error', `Couldn't save your target ${kindNames[kind].one}. Please try again.`);
    } finally {
      setTargetBusy(false);
    }
  };

  const glance: [string, string][] = [
    ['Difficulty', text(found.com_difficulty) || '—'],
    ['Salary', salary ?? '—'],
    ['Fresher package', text(found.com_fresher_package) || '—'],
    ['Job openings', text(found.com_job_openings ?? found.com_openings) || '—'],
    ['Rounds', String(rounds.length)],
    ['Total time', totalMinutes ? `${totalMinutes} min` : '—'],
  ];

  const testsTab = (
    <Stack gap="md">
      <SimpleGrid cols={{ base: 1, md: 2 }}>
        <SectionCard title="At a glance" className="at-a-glance">
          <SimpleGrid cols={2} spacing="xs">
            {glance.map(([k, v]) => (
              <Stack key={k} gap={0}>
                <Text size="xs" c="dimmed">
                  {k}
                </Text>
                <Text size="sm">{v}</Text>
              </Stack>
            ))}
          </SimpleGrid>
        </SectionCard>
        <ScoreCard entryId={entryId} kind={kind} hasInterview={Boolean(derived?.hasInterview)} />
      </SimpleGrid>
      {derived?.advice && ctx ? (
        <SectionCard title={derived.advice.heading} className="up-next">
          <Stack gap="xs">
            <Text fw={600}>{derived.advice.title}</Text>
            <Text size="sm">{derived.advice.note}</Text>
          </Stack>
        </SectionCard>
      ) : null}
      <SectionCard title="About the process" className="about-process">
        <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
          {text(found.com_desc ?? found.com_description) || `${counted(rounds.length, 'round')}.`}
        </Text>
      </SectionCard>
      {plan.isError ? (
        <ErrorState title="Couldn't load the rounds" message={errorText(plan.error)} onRetry={() => void plan.refetch()} retrying={plan.isFetching} />
      ) : !ctx || !derived ? (
        <LoadingState />
      ) : (
        <>
          <FullTestBlock ctx={ctx} fullTests={derived.fullTests} />
          {kind === 'SUBJECT' && derived.fullTests.length && !derived.topics.length ? (
            <Text size="sm">This exam has a full test only. Take it from the top of the page.</Text>
          ) : (
            rounds.map((round, i) => {
              const topics = ctx.plan.topics.filter((t) => t.roundId === round.id && derived.regular(t).length);
              return (
                <SectionCard
                  key={round.id}
                  title={`Round ${i + 1}: ${round.name}`}
                  className="round"
                  data-round={round.id}
                  data-selected={subTab === round.id ? 'true' : undefined}
                  actions={
                    <Button size="xs" variant="subtle" leftSection={<IconDownload size={iconSize.inline} />} onClick={() => void pdf.download(i)} disabled={pdf.busy !== null}>
                      {pdf.busy === i ? 'Preparing PDF…' : 'Download this round'}
                    </Button>
                  }
                >
                  <Stack gap="sm">
                    <Group gap="xs">
                      <StatusBadge>{round.type}</StatusBadge>
                      {roundMinutes(round) ? <Text size="xs" c="dimmed">{`${roundMinutes(round)} min`}</Text> : null}
                    </Group>
                    {topics.map((topic) => {
                      const advice = derived.topics.find((t) => t.id === topic.id);
                      const m = advice?.mastery ?? null;
                      return (
                        <Stack key={topic.id} gap={4} className="topic" data-topic={topic.id} data-selected={topicParam === topic.id ? 'true' : undefined}>
                          <Group justify="space-between">
                            <Text fw={600} size="sm">
                              {topic.name}
                            </Text>
                            <Group gap="xs">
                              <StatusBadge tone={m === null ? 'neutral' : bandTone[bandOf(m)]}>{m === null ? bandLabel(null) : `${Math.round(m)}% · ${bandLabel(m)}`}</StatusBadge>
                              {advice && topic.type !== 'INTERVIEW' && topicButton(advice) === 'Open topic' ? (
                                <Button component={Link} size="xs" variant="subtle" href={detailsHref(entryId, { topic: topic.id })}>
                                  Open topic
                                </Button>
                              ) : null}
                            </Group>
                          </Group>
                          {derived.regular(topic).map((test) => (
                            <Group key={test.id} justify="space-between" ps="md">
                              <Text size="sm">{[testName(test.record), testMinutes(test.record) ? `${testMinutes(test.record)} min` : ''].filter(Boolean).join(' · ')}</Text>
                              <TestButton ctx={ctx} topic={topic} test={test} />
                            </Group>
                          ))}
                        </Stack>
                      );
                    })}
                  </Stack>
                </SectionCard>
              );
            })
          )}
        </>
      )}
    </Stack>
  );

  return (
    <Stack gap="md" className="placement-details">
      <PageHeader
        title={name}
        description={kindNames[kind].one.replace(/^./, (c) => c.toUpperCase())}
        actions={
          <>
            <BookmarkButton name={name} saved={bookmarks.isSaved(entryId)} busy={bookmarks.isBusy(entryId)} onToggle={() => void bookmarks.toggle(entryId, name)} />
            {pinned ? (
              <StatusBadge tone="info" leftSection={<IconStar size={12} aria-hidden="true" />}>
                Your target
              </StatusBadge>
            ) : (
              <Button variant="light" onClick={() => void setTarget()} loading={targetBusy}>
                Set as my target
              </Button>
            )}
            <Button leftSection={<IconDownload size={iconSize.inline} />} onClick={() => void pdf.download()} disabled={!plan.data || pdf.busy !== null}>
              {pdf.busy === 'all' ? 'Preparing PDF…' : 'Download syllabus'}
            </Button>
          </>
        }
      />
      <TabSet
        value={['tests', 'resume', 'experiences'].includes(activeTab) ? activeTab : 'tests'}
        onChange={(v) => void setActiveTab(v === 'tests' ? null : v)}
        tabs={[
          { value: 'tests', label: 'Tests', content: testsTab },
          { value: 'resume', label: 'Resume', content: <ResumeTab entry={found} kind={kind} /> },
          { value: 'experiences', label: 'Interview experiences', content: <ExperiencesTab entryId={entryId} /> },
        ]}
      />
    </Stack>
  );
}
