// The preparation-test catalogue: companies, roles and exams, and the learner's own tests.
import { Group, Stack, Text } from '@mantine/core';
import { PageHeader, TabSet, usePageTitle } from '@/ui';
import { IconBulb, iconSize } from '@/ui/icons';
import { useMounted } from '@/layouts/frame';
import { currentUserId } from '@/lib/auth/currentUser';
import { useQueryState } from '@/lib/routing/queryState';
import { kindNames, kinds } from '@/features/placement/catalogue';
import { useOfflineOptions } from '@/features/placement/probes';
import { catalogueTip } from '@/features/placement/tips';
import { JobNews } from './JobNews';
import { KindTab } from './KindTab';
import { MyTestsTab } from './MyTestsTab';

const tabValues: Record<string, string> = { COMPANY: 'companies', ROLE: 'roles', SUBJECT: 'exams' };

function TabLabel({ title, subtitle }: { title: string; subtitle: string }) {
  return (
    <Stack gap={0} align="flex-start">
      <Text fw={600} size="sm">
        {title}
      </Text>
      <Text size="xs" c="dimmed">
        {subtitle}
      </Text>
    </Stack>
  );
}

function TipLine() {
  const mounted = useMounted();
  const tip = mounted ? catalogueTip(currentUserId()) : null;
  if (!tip) return null;
  return (
    <Group gap="xs" wrap="nowrap" className="tip-of-the-day">
      <IconBulb size={iconSize.inline} aria-hidden="true" />
      <Text size="sm">
        <Text span fw={600}>
          Tip of the day:
        </Text>{' '}
        {tip}
      </Text>
    </Group>
  );
}

export default function CataloguePage() {
  usePageTitle('Preparation tests');
  // asked so the offline variant stays hidden where the shell lacks it
  useOfflineOptions();
  const [tab, setTab] = useQueryState('tab', { defaultValue: 'companies' });
  const [, setType] = useQueryState('type');
  const values = [...Object.values(tabValues), 'my-tests'];
  const current = values.includes(tab) ? tab : 'companies';
  return (
    <Stack gap="md" className="placement-catalogue">
      <PageHeader title="Preparation tests" description="Company, role and exam tests, and your results." />
      <TipLine />
      <JobNews />
      <TabSet
        value={current}
        onChange={(v) => {
          // company types belong to one tab
          void setType(null);
          void setTab(v === 'companies' ? null : v);
        }}
        tabs={[
          ...kinds.map((k) => ({
            value: tabValues[k],
            label: <TabLabel title={kindNames[k].tab} subtitle={kindNames[k].subtitle} />,
            content: <KindTab kind={k} />,
          })),
          { value: 'my-tests', label: <TabLabel title="My tests" subtitle="Results and unfinished tests" />, content: <MyTestsTab /> },
        ]}
      />
    </Stack>
  );
}
