// The AI interview tab of the placement report: the filters in the address, the summary, and the
// sections drawn from the interview dashboard.
import { useMemo } from 'react';
import { Group, SegmentedControl, Stack } from '@mantine/core';
import { SelectField } from '@/ui';
import { useQueryState } from '@/lib/routing/queryState';
import {
  interviewRoundNames, interviewRanges, interviewRounds, pointsIn, rangeMonth, rangeStart, readRange, readRound, yyyymm,
} from '@/features/placement/report/interviews/interviews';
import { useInterviewCards, useInterviewSkills, useInterviewTimeline, useRecentScored } from './interviews/queries';
import { InterviewSummaryLine, KindsSection, RecentSection, SkillsSection, TrendSection, TypesSection } from './interviews/sections';

const roundChoices = [{ value: '', label: 'All rounds' }, ...interviewRounds.map((r) => ({ value: r, label: interviewRoundNames[r] }))];

export function InterviewsTab() {
  const [roundText, setRound] = useQueryState('round');
  const [rangeText, setRange] = useQueryState('range');
  const round = readRound(roundText);
  const range = readRange(rangeText);
  // one "now" per day keeps the query keys steady while the tab is open
  const today = new Date().toDateString();
  const now = useMemo(() => new Date(), [today]); // eslint-disable-line react-hooks/exhaustive-deps
  const lastMonth = yyyymm(new Date(now.getFullYear(), now.getMonth() - 1, 1));

  const cards = useInterviewCards();
  const recentMonths = useInterviewTimeline(lastMonth);
  const timeline = useInterviewTimeline(rangeMonth(range, now));
  const skills = useInterviewSkills(rangeMonth(range, now));
  const recent = useRecentScored();

  const points = useMemo(() => pointsIn(timeline.data ?? [], range, round, now), [timeline.data, range, round, now]);
  const recentRows = useMemo(() => {
    const start = rangeStart(range, now);
    return (recent.data ?? []).filter((r) => (!round || r.round === round) && (!start || (r.createdAt !== null && Date.parse(r.createdAt) >= start.getTime())));
  }, [recent.data, range, round, now]);

  return (
    <Stack gap="md" className="interviews-tab">
      <Group gap="md" align="flex-end">
        <SelectField label="Round" value={round ?? ''} onChange={(v) => void setRound(v ? v : null)} data={roundChoices} w={200} />
        <SegmentedControl
          aria-label="Period"
          value={range}
          onChange={(v) => void setRange(v)}
          data={interviewRanges}
        />
      </Group>
      <InterviewSummaryLine cards={cards} lastMonths={recentMonths} now={now} />
      <KindsSection cards={cards} />
      <TrendSection timeline={timeline} points={points} range={range} now={now} />
      <TypesSection timeline={timeline} points={points} />
      <SkillsSection skills={skills} />
      <RecentSection recent={recent} rows={recentRows} />
    </Stack>
  );
}

export default InterviewsTab;
