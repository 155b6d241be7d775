// The learner's placement overview: readiness, what to do next, today's plan, the tip of the day,
// continue learning and the campus leaderboard.
import { useMemo, useRef, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { Alert, Badge, Box, Button, Collapse, Group, RingProgress, SimpleGrid, Stack, Text, ThemeIcon, VisuallyHidden } from '@mantine/core';
import { useToast } from '@/components/Toast';
import { ErrorState, PageHeader, SectionCard, SkeletonLines, StatusBadge, usePageTitle } from '@/ui';
import { IconBulb, IconCheck, IconClock, IconReportAnalytics, iconSize } from '@/ui/icons';
import { useMounted } from '@/layouts/frame';
import { storedUser } from '@/lib/auth/currentUser';
import { bandColours, bandLabels, bandTones, type Band } from '@/features/placement/bands';
import { detailsHref } from '@/features/placement/links';
import { explanation, type PartName } from '@/features/placement/readiness';
import { allDoneAnnouncement, allDoneText, doneCount, tickText, type PlanItem } from '@/features/placement/overview/daily';
import { firstNameOf, gaugeLine, newResultsText, progressPlaceholder, runningLine, testProgress } from '@/features/placement/overview/figures';
import { markAllSeen, useNewCount } from '@/features/placement/overview/queries';
import { catalogueHref, interviewSetupHref, orderedSuggestions, partNames, resumeHomeHref, upNextLabel, type Suggestion } from '@/features/placement/overview/suggest';
import { markTipSeen, tipIsNew, tipOfDay } from '@/features/placement/overview/tipOfDay';
import { ContinueLearning } from './ContinueLearning';
import { Leaderboard } from './Leaderboard';
import { Targets } from './Targets';
import { useOverview } from './useOverview';

const parts: PartName[] = ['resume', 'practice', 'interview'];
const partHrefs: Record<PartName, string> = { resume: resumeHomeHref, practice: catalogueHref, interview: '/app/ai_interview_results' };
const reportHref = '/app/placement_preparation/dashboard/details';

type Overview = ReturnType<typeof useOverview>;

function Gauge({ o, name }: { o: Overview; name: string }) {
  const { state, readiness: r, retry } = o.ready;
  const demo = Number(storedUser()?.is_demo) === 1;
  if (state === 'error') return <ErrorState title="Couldn't load" onRetry={retry} retryLabel="Try again" />;
  if (state === 'loading') return <SkeletonLines lines={4} />;
  return (
    <Stack gap="sm">
      <Group align="center" wrap="nowrap" gap="lg">
        <RingProgress
          size={130}
          thickness={12}
          roundCaps
          aria-label="Readiness score"
          sections={[{ value: r.score, color: r.band ? bandColours[r.band] : 'blue' }]}
          label={
            <Text ta="center" fw={700} size="xl" className="readiness-score">
              {r.display}
            </Text>
          }
        />
        <Stack gap={6}>
          <Group gap="xs">
            <StatusBadge tone={r.band ? bandTones[r.band] : 'neutral'}>{r.label}</StatusBadge>
            {o.badge ? <Badge variant="light" className="readiness-change">{o.badge}</Badge> : null}
          </Group>
          <Text fw={600}>{gaugeLine(r.started, r.band, name)}</Text>
        </Stack>
      </Group>
      <SimpleGrid cols={3} className="part-gauges">
        {parts.map((p) => {
          const part = r.parts[p];
          // a space between the number and the part's name: their text reads "20 Resume", as the link's name does
          const inner = (
            <Stack gap={0} align="center">
              <Text size="lg" fw={700}>
                {part.hasData ? part.score : '—'}
              </Text>{' '}
              <Text size="xs" c="dimmed">
                {partNames[p]}
              </Text>
            </Stack>
          );
          return demo ? (
            <Box key={p}>{inner}</Box>
          ) : (
            <Box key={p} component={Link} href={partHrefs[p]} aria-label={part.hasData ? `${part.score} ${partNames[p]}` : `${partNames[p]}, not started`} style={{ textDecoration: 'none', color: 'inherit' }}>
              {inner}
            </Box>
          );
        })}
      </SimpleGrid>
      <Text size="xs" c="dimmed">
        {`${explanation.lead} ${explanation.formula(r.parts)}. ${explanation.notStarted} ${explanation.band}`}
      </Text>
    </Stack>
  );
}

function FirstSteps({ o }: { o: Overview }) {
  const r = o.ready.readiness;
  const t = o.targets.data;
  const first = t?.COMPANY ?? t?.ROLE ?? t?.SUBJECT ?? null;
  const steps: { part: PartName; title: string; note?: string; badge?: string; button: string; href: string }[] = [
    {
      part: 'practice',
      title: 'Take a preparation test',
      badge: 'Suggested first',
      button: first ? `Open ${String(first.com_name ?? '')} tests` : 'Browse preparation tests',
      href: first ? detailsHref(first.com_id) : catalogueHref,
    },
    { part: 'resume', title: 'Build your resume', note: 'Create one in the Resume Builder. It counts for 20% of your readiness.', button: 'Build your resume', href: resumeHomeHref },
    {
      part: 'interview',
      title: 'Try an AI mock interview',
      note: "Answer a few questions and get feedback. We'll ask for camera and mic access first.",
      button: 'Set up interview',
      href: interviewSetupHref,
    },
  ];
  return (
    <Stack gap="sm" className="first-steps">
      <Text fw={700}>3 steps to get ready</Text>
      {steps.map((s) => {
        const part = r.parts[s.part];
        return (
          <Group key={s.part} justify="space-between" wrap="nowrap" className="first-step">
            <Stack gap={2}>
              <Group gap="xs">
                <Text fw={600}>{s.title}</Text>
                {s.badge && !part.hasData ? <StatusBadge tone="info">{s.badge}</StatusBadge> : null}
              </Group>
              {s.note ? (
                <Text size="sm" c="dimmed">
                  {s.note}
                </Text>
              ) : null}
            </Stack>
            {part.hasData ? (
              <StatusBadge tone="success">{`Done · ${part.score}%`}</StatusBadge>
            ) : (
              <Button component={Link} href={s.href} size="xs" variant="light" style={{ flexShrink: 0 }}>
                {s.button}
              </Button>
            )}
          </Group>
        );
      })}
    </Stack>
  );
}

function StepRow({ s, item, up, onTick }: { s: Suggestion; item: PlanItem | null; up: boolean; onTick: (done: boolean) => void }) {
  const done = item?.done ?? false;
  return (
    <Group justify="space-between" wrap="nowrap" className="for-you-step" data-part={s.part} data-rule={s.rule} data-done={done ? 'true' : 'false'}>
      <Group gap="sm" wrap="nowrap" align="flex-start">
        <ThemeIcon variant={done ? 'filled' : 'light'} color={done ? 'green' : 'gray'} radius="xl" size="sm" aria-hidden="true">
          <IconCheck size={12} />
        </ThemeIcon>
        <Stack gap={2}>
          <Text size="xs" c={up ? 'blue' : 'dimmed'} fw={up ? 700 : 500} className="step-part">
            {up ? upNextLabel(s.part) : partNames[s.part]}
          </Text>
          <Text size="sm" td={done ? 'line-through' : undefined} className="step-title">
            {s.title}
          </Text>
        </Stack>
      </Group>
      <Group gap="xs" wrap="nowrap">
        <Button component={Link} href={s.href} size="xs" variant={up ? 'filled' : 'light'}>
          {s.button}
        </Button>
        {item ? (
          <Button size="xs" variant="subtle" onClick={() => onTick(!done)} aria-pressed={done}>
            {done ? 'Mark not done' : 'Mark done'}
          </Button>
        ) : null}
      </Group>
    </Group>
  );
}

function ForYou({ o, name }: { o: Overview; name: string }) {
  const { showToast } = useToast();
  const [announce, setAnnounce] = useState('');
  if (o.ready.state === 'error' || o.targets.isError || o.topics.isError || o.interviews.isError) {
    return (
      <SectionCard title="For you">
        <ErrorState
          title="Couldn't load"
          onRetry={() => {
            o.ready.retry();
            for (const q of [o.targets, o.topics, o.interviews]) if (q.isError) void q.refetch();
          }}
          retryLabel="Try again"
        />
      </SectionCard>
    );
  }
  if (!o.suggestions || !o.up) {
    return (
      <SectionCard title="For you">
        <SkeletonLines lines={3} />
      </SectionCard>
    );
  }
  const list = orderedSuggestions(o.suggestions, o.up);
  const itemOf = (p: PartName) => o.plan?.items.find((i) => i.part === p) ?? null;
  const done = o.plan ? doneCount(o.plan) : 0;
  const tick = (p: PartName, value: boolean) => {
    const index = o.plan?.items.findIndex((i) => i.part === p) ?? -1;
    if (index < 0) return;
    const next = o.tick(index, value);
    if (!next) return;
    const k = doneCount(next);
    showToast('success', tickText(next.items[index].title, value, k));
    if (k === 3) setAnnounce(allDoneAnnouncement(name));
  };
  return (
    <SectionCard title="For you" actions={done === 3 ? <Text size="sm" fw={600}>{allDoneText(name)}</Text> : <Text size="xs" c="dimmed">{`${done} of 3 done`}</Text>}>
      <Stack gap="sm" className="for-you">
        {list.map((s, i) => {
          return <StepRow key={s.part} s={s} item={itemOf(s.part)} up={i === 0} onTick={(v) => tick(s.part, v)} />;
        })}
      </Stack>
      <VisuallyHidden role="status" aria-live="polite">
        {announce}
      </VisuallyHidden>
    </SectionCard>
  );
}

function Progress({ o }: { o: Overview }) {
  const rankingsFailed = o.ready.state === 'error' && !o.rankingsBody;
  const p = testProgress(o.rankingsBody, o.userId, o.topics.data ?? []);
  return (
    <SectionCard title="Test progress" className="test-progress">
      {rankingsFailed ? (
        <ErrorState title="Couldn't load" onRetry={o.ready.retry} retryLabel="Try again" />
      ) : !o.rankingsBody || o.topics.isLoading ? (
        <SkeletonLines lines={2} />
      ) : p.tests === 0 ? (
        <Text size="sm" c="dimmed">
          {progressPlaceholder}
        </Text>
      ) : (
        <SimpleGrid cols={3}>
          <Stack gap={0}>
            <Text size="xs" c="dimmed">Tests</Text>
            <Text fw={700}>{p.tests}</Text>
          </Stack>
          <Stack gap={0}>
            <Text size="xs" c="dimmed">Accuracy</Text>
            <Text fw={700}>{p.accuracy === null ? '—' : `${Math.round(p.accuracy)}%`}</Text>
          </Stack>
          <Stack gap={0}>
            <Text size="xs" c="dimmed">Topics</Text>
            <Text size="sm">{(['strong', 'okay', 'weak'] as Band[]).map((b) => `${bandLabels[b]} ${p.bands[b]}`).join(' · ')}</Text>
          </Stack>
        </SimpleGrid>
      )}
    </SectionCard>
  );
}

function Tip({ o }: { o: Overview }) {
  const tip = useMemo(() => (o.tipInput ? tipOfDay(o.tipInput, o.userId, new Date(), o.store) : null), [o.tipInput, o.userId, o.store]);
  const [open, setOpen] = useState(false);
  const [seenTick, setSeenTick] = useState(0);
  const fresh = useMemo(() => (tip ? tipIsNew(tip.text, o.store) : false), [tip, o.store, seenTick]); // eslint-disable-line react-hooks/exhaustive-deps
  if (!tip) return null;
  return (
    <SectionCard className="tip-of-the-day">
      <Button
        variant="subtle"
        leftSection={<IconBulb size={iconSize.inline} aria-hidden="true" />}
        aria-expanded={open}
        onClick={() => {
          setOpen((v) => !v);
          markTipSeen(tip.text, o.store);
          setSeenTick((n) => n + 1);
        }}
      >
        {fresh ? 'Tip of the day, new' : 'Tip of the day'}
      </Button>
      <Collapse in={open}>
        <Text size="sm" className="tip-text" pt="xs">
          {tip.text}
        </Text>
      </Collapse>
    </SectionCard>
  );
}

function FullReport() {
  const count = useNewCount();
  const router = useRouter();
  const sent = useRef(false);
  const n = count.data ?? 0;
  const label = newResultsText(n);
  return (
    <Button
      component={Link}
      href={reportHref}
      leftSection={<IconReportAnalytics size={iconSize.inline} aria-hidden="true" />}
      rightSection={label ? <Badge size="sm" color="red" className="new-results">{label}</Badge> : null}
      onClick={(e: React.MouseEvent) => {
        if (n > 0 && !sent.current) {
          sent.current = true;
          e.preventDefault();
          void markAllSeen()
            .catch(() => undefined)
            .finally(() => void router.push(reportHref));
        }
      }}
    >
      Full report
    </Button>
  );
}

function RunningLine({ o }: { o: Overview }) {
  const r = o.running;
  if (!r || r.kind === 'gone') return null;
  return (
    <Alert color={r.kind === 'running' ? 'blue' : 'yellow'} icon={<IconClock size={iconSize.inline} aria-hidden="true" />} className="running-test">
      <Group justify="space-between">
        <Text size="sm">{runningLine(r)}</Text>
        <Group gap="xs">
          <Button component={Link} href={r.kind === 'running' ? r.test.href : r.href} size="xs">
            {r.kind === 'running' ? 'Resume' : 'Result'}
          </Button>
          {r.kind === 'ended' ? (
            <Button size="xs" variant="subtle" onClick={o.dismissEnded}>
              Dismiss
            </Button>
          ) : null}
        </Group>
      </Group>
    </Alert>
  );
}

function Overview() {
  const o = useOverview();
  const user = storedUser();
  const name = firstNameOf(user?.first_name ?? user?.user_name ?? user?.name);
  const demo = Number(user?.is_demo) === 1;
  const noData = o.ready.state === 'ready' && o.ready.readiness.started === 0;
  const pinned = useMemo(() => {
    const t = o.targets.data;
    return t ? (['COMPANY', 'ROLE', 'SUBJECT'] as const).flatMap((k) => (t[k] ? [String(t[k]?.com_id)] : [])) : [];
  }, [o.targets.data]);
  return (
    <Stack gap="md" className="placement-overview">
      <PageHeader title={name ? `Welcome, ${name}!` : 'Welcome!'} description="Your placement readiness and what to do next." actions={<FullReport />} />
      <RunningLine o={o} />
      <SimpleGrid cols={{ base: 1, md: 2 }}>
        <SectionCard title="Placement readiness" className="readiness-card">
          {noData ? <FirstSteps o={o} /> : <Gauge o={o} name={name} />}
        </SectionCard>
        <Targets targets={o.targets} demo={demo} />
      </SimpleGrid>
      <ForYou o={o} name={name} />
      <SimpleGrid cols={{ base: 1, md: 2 }}>
        <Progress o={o} />
        <Tip o={o} />
      </SimpleGrid>
      <ContinueLearning pinned={pinned} />
      <Leaderboard rankings={{ data: o.rankingsBody, isLoading: o.ready.state === 'loading', isError: o.ready.state === 'error', refetch: o.ready.retry }} userId={o.userId} />
    </Stack>
  );
}

export default function OverviewPage() {
  usePageTitle('Placement overview');
  const mounted = useMounted();
  // local storage and the user are read in the browser only
  return mounted ? <Overview /> : <SkeletonLines lines={6} />;
}
