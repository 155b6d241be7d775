// The placement journey: three steps from résumé to interview.
import Link from '@/components/AppLink';
import { Anchor, Button, SimpleGrid, Stack, Text, ThemeIcon, Title } from '@mantine/core';
import { PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconClipboardCheck, IconFileCv, IconRobot, iconSize } from '@/ui/icons';

const steps = [
  { title: 'Resume Builder', note: 'Build a resume that shows what you can do.', action: 'Build Resume', href: '/app/resume', Icon: IconFileCv },
  { title: 'Preparation Tests', note: 'Practise the rounds companies run.', action: 'Take Test', href: '/app/placement_preparation', Icon: IconClipboardCheck },
  { title: 'AI Interviewer', note: 'Rehearse your answers with a mock interview.', action: 'Give Interview', href: '/app/ai_interview_results', Icon: IconRobot },
];

export default function JourneyPage() {
  usePageTitle('Placement Preparation Journey');
  return (
    <Stack gap="md" className="journey-page">
      <PageHeader
        title="Placement Preparation Journey"
        actions={
          <Anchor component={Link} href="/app/placement_preparation/dashboard">
            Placement dashboard
          </Anchor>
        }
      />
      <SimpleGrid cols={{ base: 1, md: 3 }} component="ol" className="journey-steps" style={{ listStyle: 'none', padding: 0, margin: 0 }}>
        {steps.map((s, i) => (
          <li key={s.href}>
            <SectionCard h="100%">
              <Stack gap="sm" align="flex-start">
                <ThemeIcon variant="light" size="xl" radius="md" aria-hidden="true">
                  <s.Icon size={iconSize.header} />
                </ThemeIcon>
                <Text size="sm" c="dimmed">{`Step ${i + 1}`}</Text>
                <Title order={2} fz="lg">
                  {s.title}
                </Title>
                <Text size="sm">{s.note}</Text>
                <Button component={Link} href={s.href}>
                  {s.action}
                </Button>
              </Stack>
            </SectionCard>
          </li>
        ))}
      </SimpleGrid>
    </Stack>
  );
}
