import { useState } from 'react';
import { Alert, Stack, Tabs, Text } from '@mantine/core';
import { PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconInfoCircle, iconSize } from '@/ui/icons';

const problems = [1, 2, 3, 4, 5];

/** A preview of the checkpoint run: nothing here is sent anywhere. */
export default function CheckpointPage() {
  usePageTitle('Topic Mastery Checkpoint Run');
  const [tab, setTab] = useState<string | null>('1');
  return (
    <section className="dsa-checkpoint-page">
      <Alert color="yellow" icon={<IconInfoCircle size={iconSize.inline} />} mb="md">
        MOCK CHECKPOINT RUN — Submissions disabled. Topic and pattern names hidden.
      </Alert>
      <PageHeader title="Topic Mastery Checkpoint Run" description="5 mixed problems · pass at 4 of 5" />
      <SectionCard>
        <Tabs value={tab} onChange={setTab}>
          <Tabs.List>
            {problems.map((n) => (
              <Tabs.Tab key={n} value={String(n)}>{`Problem ${n}`}</Tabs.Tab>
            ))}
          </Tabs.List>
          {problems.map((n) => (
            <Tabs.Panel key={n} value={String(n)} pt="md">
              <Stack mih={240} className="checkpoint-workspace" aria-label={`Problem ${n} workspace`}>
                <Text c="dimmed" size="sm">{`Problem ${n}`}</Text>
              </Stack>
            </Tabs.Panel>
          ))}
        </Tabs>
      </SectionCard>
    </section>
  );
}
