// The Tests tab of the placement report: totals, targets, averages by entry, skill and type, the
// topic map, the campus, retakes, pace, the score over time and every attempt.
import { SegmentedControl, SimpleGrid, Stack } from '@mantine/core';
import { useQueryState } from '@/lib/routing/queryState';
import { areaChoices, areaOf, inArea, testTotals } from '@/features/placement/report/tests/tests';
import { loadOf } from './ReportSection';
import { ByEntrySection } from './tests/ByEntry';
import { CampusSection } from './tests/Campus';
import { useCampusTopics, useEntryAverages, useMyScores, useRankings, useTagAverages, useTriedTopics, useTypeAverages } from './tests/data';
import { HistorySection } from './tests/History';
import { RetakesSection } from './tests/Retakes';
import { ScoreOverTimeSection } from './tests/ScoreOverTime';
import { ByTypeSection, SkillAreasSection } from './tests/Skills';
import { SpeedSection } from './tests/Speed';
import { Summary } from './tests/Summary';
import { TargetsSection } from './tests/Targets';
import { TopicMapSection } from './tests/TopicMap';

export function TestsTab() {
  const [module, setModule] = useQueryState('module');
  const area = areaOf(module);
  const scoresQ = useMyScores();
  const topicsQ = useTriedTopics();
  const entriesQ = useEntryAverages();
  const tagsQ = useTagAverages();
  const typesQ = useTypeAverages();
  const campusQ = useCampusTopics();
  const rankingsQ = useRankings();

  const scores = inArea(scoresQ.data ?? [], area);
  const topics = inArea(topicsQ.data ?? [], area);
  const entries = entriesQ.data ? inArea(entriesQ.data, area) : undefined;
  const campus = campusQ.data ?? [];

  return (
    <Stack gap="lg" className="tests-tab">
      <SegmentedControl
        aria-label="Area"
        w="fit-content"
        value={area ?? 'ALL'}
        onChange={(v) => void setModule(v === 'ALL' ? null : v)}
        data={areaChoices}
      />
      <Summary load={loadOf(scoresQ, topicsQ)} scores={scores} topics={topics} entries={entries} rankings={rankingsQ.data} allAreas={!area} />
      <TargetsSection area={area} topics={topics} topicsLoad={topicsQ} />
      <ByEntrySection rows={entries ?? []} query={entriesQ} />
      <SimpleGrid cols={{ base: 1, md: 2 }}>
        <SkillAreasSection areas={tagsQ.data ?? []} query={tagsQ} />
        <ByTypeSection types={inArea(typesQ.data ?? [], area)} query={typesQ} />
      </SimpleGrid>
      <TopicMapSection topics={topics} campus={campus} load={loadOf(topicsQ, campusQ)} />
      <CampusSection topics={topics} campus={campus} rankings={rankingsQ.data} average={testTotals(scores, topics).average} load={loadOf(topicsQ, campusQ, rankingsQ, scoresQ)} />
      <RetakesSection scores={scores} load={loadOf(scoresQ)} />
      <SpeedSection scores={scores} load={loadOf(scoresQ)} />
      <ScoreOverTimeSection scores={scores} load={loadOf(scoresQ)} />
      <HistorySection area={area} />
    </Stack>
  );
}
