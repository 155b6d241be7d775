import { useState } from 'react';
import { Chip, Group, Paper, Stack, Text, Title } from '@mantine/core';
import { kindNames } from '@/features/placement/catalogue';
import { bandLabels, bandOf, type Band } from '@/features/placement/bands';
import { mapSorts, topicMap, vsCampusText, type CampusTopic, type MapSort, type TopicScore } from '@/features/placement/report/tests/tests';
import { ReportSection, type SectionLoad } from '../ReportSection';
import { BandBadge, SortPicker, whole } from './parts';

const bands: Band[] = ['strong', 'okay', 'weak'];

export function TopicMapSection({ topics, campus, load }: { topics: TopicScore[]; campus: CampusTopic[]; load: SectionLoad }) {
  const [sort, setSort] = useState<MapSort>('weakest');
  const [chosen, setChosen] = useState<string[]>([]);
  const kept = chosen.length ? topics.filter((t) => chosen.includes(bandOf(t.mastery))) : topics;
  const groups = topicMap(kept, campus, sort);
  return (
    <ReportSection
      title="Topic map"
      load={load}
      empty={!topics.length}
      emptyText="Every topic you take a test in shows here."
      actions={<SortPicker label="Sort topic map" value={sort} onChange={setSort} choices={mapSorts} />}
    >
      <Stack gap="md">
        <Chip.Group multiple value={chosen} onChange={setChosen}>
          <Group gap="xs" aria-label="Bands">
            {bands.map((b) => (
              <Chip key={b} value={b} size="xs">{bandLabels[b]}</Chip>
            ))}
          </Group>
        </Chip.Group>
        {!groups.length ? <Text size="sm" c="dimmed">No topics in these bands.</Text> : null}
        {groups.map((g) => (
          <Stack key={g.area ?? 'other'} gap="xs">
            <Title order={4} fz="sm">{g.area ? kindNames[g.area].tab : 'Other'}</Title>
            {g.entries.map((e) => (
              <Paper key={e.id} withBorder p="sm" className="map-entry">
                <Group justify="space-between" mb={6}>
                  <Text fw={600}>{e.name}</Text>
                  <Group gap="xs">
                    <Text size="sm" fw={600}>{whole(e.mastery)}</Text>
                    <BandBadge score={e.mastery} />
                  </Group>
                </Group>
                <Stack gap={4}>
                  {e.topics.map((t) => {
                    const vs = vsCampusText(t.vsCampus);
                    return (
                      <Group key={String(t.topic_id)} justify="space-between" wrap="wrap" className="map-topic">
                        <Text size="sm">{t.topic_name}</Text>
                        <Group gap="xs">
                          <Text size="sm">{whole(t.mastery)}</Text>
                          <BandBadge score={t.mastery} />
                          {vs ? <Text size="xs" c="dimmed">{vs}</Text> : null}
                          <Text size="xs" fw={500}>{Math.round(t.mastery) >= 65 ? 'Keep it sharp' : 'Work on it'}</Text>
                        </Group>
                      </Group>
                    );
                  })}
                </Stack>
              </Paper>
            ))}
          </Stack>
        ))}
      </Stack>
    </ReportSection>
  );
}
