// The sections of the Interviews tab; each loads, fails and retries by itself.
import { useEffect, useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { Anchor, Button, Group, Paper, Progress, SegmentedControl, SimpleGrid, Stack, Text } from '@mantine/core';
import { ErrorState, LoadingState, StatusBadge } from '@/ui';
import { bandOf, bandTones } from '@/features/placement/bands';
import { formatDayTime } from '@/features/placement/report/format';
import {
  interviewResultHref, interviewRoundNames, interviewSummary, interviewTrend, noInterviewText, questionTypeName, questionTypeScores,
  recentSorts, sortRecent, spanDays, trendChoices, trendModeFor, trendModeNames, trendStart,
  type InterviewCard, type InterviewRange, type RecentInterview, type RecentSort, type TimelinePoint, type TrendMode,
} from '@/features/placement/report/interviews/interviews';
import { interviewSetupHref } from '@/features/placement/overview/suggest';
import { ReportSection, loadOf, useShowAll } from '../ReportSection';
import { Figure, SortPicker, whole } from '../tests/parts';
import { counted } from '@/lib/counted';

type Query<T> = { data?: T; isLoading: boolean; isError: boolean; refetch: () => unknown };

function ScoreBadge({ value }: { value: number | null }) {
  if (value === null) return <StatusBadge>Not scored</StatusBadge>;
  return <StatusBadge tone={bandTones[bandOf(value)]}>{`${Math.round(value)}%`}</StatusBadge>;
}

/** The sentence over the tab, with its own failure text. */
export function InterviewSummaryLine({ cards, lastMonths, now }: { cards: Query<InterviewCard[]>; lastMonths: Query<TimelinePoint[]>; now: Date }) {
  const load = loadOf(cards, lastMonths);
  if (load.isError) return <ErrorState title="We couldn't load your interview totals." onRetry={load.retry} />;
  if (load.isLoading) return <LoadingState label="Loading your interview totals" />;
  const text = interviewSummary(cards.data ?? [], lastMonths.data ?? [], now);
  return (
    <Group justify="space-between" align="center" className="interview-summary">
      <Text>{text}</Text>
      {text === noInterviewText ? (
        <Button component={Link} href={interviewSetupHref}>
          Take an AI interview
        </Button>
      ) : null}
    </Group>
  );
}

export function KindsSection({ cards }: { cards: Query<InterviewCard[]> }) {
  const list = cards.data ?? [];
  return (
    <ReportSection title="Interview kinds" load={loadOf(cards)} empty={list.length === 0} emptyText="No interviews yet.">
      <SimpleGrid cols={{ base: 1, xs: 2, md: 5 }}>
        {list.map((c) => (
          <Figure
            key={c.round}
            title={interviewRoundNames[c.round]}
            value={whole(c.average)}
            note={`${counted(c.scored, 'scored interview')}${c.total > c.scored ? ` · ${c.total - c.scored} unfinished` : ''}`}
          />
        ))}
      </SimpleGrid>
    </ReportSection>
  );
}

function Bars({ rows, label }: { rows: { key: string; name: string; value: number | null; note: string }[]; label: string }) {
  return (
    <Stack gap={6} role="list" aria-label={label}>
      {rows.map((r) => (
        <Group key={r.key} gap="sm" wrap="nowrap" role="listitem">
          <Text size="sm" w={150} style={{ flexShrink: 0 }}>{r.name}</Text>
          <Progress value={r.value ?? 0} color={r.value === null ? 'gray' : undefined} style={{ flex: 1 }} aria-hidden />
          <Text size="sm" w={40} ta="end">{whole(r.value)}</Text>
          <Text size="xs" c="dimmed" w={110}>{r.note}</Text>
        </Group>
      ))}
    </Stack>
  );
}

export function TrendSection({ timeline, points, range, now }: { timeline: Query<unknown>; points: TimelinePoint[]; range: InterviewRange; now: Date }) {
  const from = useMemo(() => trendStart(points, range, now), [points, range, now]);
  const span = spanDays(from, now);
  const choices = trendChoices(span);
  const [picked, setPicked] = useState<TrendMode | null>(null);
  useEffect(() => setPicked(null), [range]);
  const mode = picked && choices.includes(picked) ? picked : trendModeFor(span);
  const buckets = useMemo(() => interviewTrend(points, mode, from, now), [points, mode, from, now]);
  const empty = !buckets.some((b) => b.scored > 0);
  return (
    <ReportSection
      title="Score over time"
      load={loadOf(timeline)}
      empty={empty}
      emptyText="No scored interviews in this period."
      actions={
        choices.length > 1 ? (
          <SegmentedControl size="xs" aria-label="Group by" value={mode} onChange={(v) => setPicked(v as TrendMode)} data={choices.map((m) => ({ value: m, label: trendModeNames[m] }))} />
        ) : null
      }
    >
      <Bars
        label="Average score by period"
        rows={buckets.filter((b) => b.scored > 0 || buckets.length <= 12).map((b) => ({ key: b.start.toISOString(), name: b.period, value: b.average, note: counted(b.scored, 'interview') }))}
      />
    </ReportSection>
  );
}

export function TypesSection({ timeline, points }: { timeline: Query<unknown>; points: TimelinePoint[] }) {
  const types = useMemo(() => questionTypeScores(points), [points]);
  return (
    <ReportSection title="By question type" load={loadOf(timeline)} empty={types.length === 0} emptyText="No interviews in this period.">
      <Bars label="Average score by question type" rows={types.map((t) => ({ key: t.type, name: t.type, value: t.average, note: counted(t.scored, 'scored interview') }))} />
    </ReportSection>
  );
}

export function SkillsSection({ skills }: { skills: Query<{ skills: { skill: string; average: number; interviews: number }[] }> }) {
  const list = skills.data?.skills ?? [];
  return (
    <ReportSection title="Skills" load={loadOf(skills)} empty={list.length === 0} emptyText="No skills rated in this period.">
      <Bars label="Average score by skill" rows={list.map((s) => ({ key: s.skill, name: s.skill, value: s.average, note: counted(s.interviews, 'interview') }))} />
    </ReportSection>
  );
}

function RecentRow({ r }: { r: RecentInterview }) {
  const type = r.round === 'COMPANY' ? 'Placement round' : questionTypeName(r.type);
  return (
    <Paper withBorder p="sm" className="recent-interview" data-id={r.id}>
      <Group justify="space-between" wrap="nowrap" align="flex-start">
        <Stack gap={2}>
          <Anchor component={Link} href={interviewResultHref(r.id)} fw={600} size="sm">
            {`${interviewRoundNames[r.round]} · ${type}`}
          </Anchor>
          <Text size="xs" c="dimmed">{formatDayTime(r.createdAt)}</Text>
          {r.advice ? <Text size="sm" lineClamp={2} className="recent-advice">{r.advice}</Text> : null}
        </Stack>
        <ScoreBadge value={r.percentage} />
      </Group>
    </Paper>
  );
}

export function RecentSection({ recent, rows }: { recent: Query<unknown>; rows: RecentInterview[] }) {
  const [sort, setSort] = useState<RecentSort>('newest');
  const sorted = useMemo(() => sortRecent(rows, sort), [rows, sort]);
  const shown = useShowAll(sorted, 5);
  return (
    <ReportSection
      title="Recent interviews"
      load={loadOf(recent)}
      empty={rows.length === 0}
      emptyText="No scored interviews in this period."
      actions={<SortPicker label="Sort interviews" value={sort} onChange={setSort} choices={recentSorts} />}
    >
      <Stack gap="xs">
        {shown.rows.map((r) => (
          <RecentRow key={r.id} r={r} />
        ))}
        {shown.toggle}
      </Stack>
    </ReportSection>
  );
}
