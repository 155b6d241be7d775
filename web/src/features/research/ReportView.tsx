import { Anchor, Badge, Button, Group, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { SectionCard, openWebAddress } from '@/ui';
import { IconDownload, iconSize } from '@/ui/icons';
import { Chart } from '@/features/staff/dashboard/Widget';
import type { Report } from '@/features/research/plagiarism';

const severityColour = { high: 'red', medium: 'yellow', low: 'green' } as const;

export function ReportView({ report, onDownload, busy }: { report: Report; onDownload: () => void; busy?: boolean }) {
  return (
    <SectionCard
      title="Plagiarism Analysis Report"
      actions={<Button size="xs" variant="light" loading={busy} leftSection={<IconDownload size={iconSize.inline} />} onClick={onDownload}>Download Report</Button>}
    >
      <Stack gap="md">
        <Text c="dimmed" size="sm">{`${report.words} words analyzed`}</Text>
        <SimpleGrid cols={{ base: 1, sm: 3 }}>
          <Stack gap={2} aria-label="Plagiarism Score">
            <Text size="sm" c="dimmed">Plagiarism Score</Text>
            <Title order={3}>{`${report.score}%`}</Title>
            <Badge color={severityColour[report.severity]}>{`${report.severity.toUpperCase()} RISK`}</Badge>
          </Stack>
          <Stack gap={2}>
            <Text size="sm" c="dimmed">Original Content</Text>
            <Title order={3}>{`${100 - report.score}%`}</Title>
          </Stack>
          <Stack gap={2}>
            <Text size="sm" c="dimmed">Sources Found</Text>
            <Title order={3}>{report.sources.length}</Title>
          </Stack>
        </SimpleGrid>
        <Chart
          type="donut"
          height={220}
          series={[100 - report.score, report.score]}
          options={{ labels: ['Original Content', 'Plagiarized Content'], colors: ['#2f9e44', '#e03131'], legend: { position: 'bottom' } }}
        />
        <Stack gap={6}>
          {report.sources.map((s, i) => (
            <Group key={`${s.urlText}-${i}`} justify="space-between" wrap="nowrap">
              {s.url ? (
                <Anchor href={s.url} onClick={(e) => { e.preventDefault(); openWebAddress(s.url!); }} truncate>{s.title}</Anchor>
              ) : (
                <Text truncate>{s.title}</Text>
              )}
              <Text fw={600}>{`${Math.round(s.similarity)}%`}</Text>
            </Group>
          ))}
        </Stack>
      </Stack>
    </SectionCard>
  );
}
