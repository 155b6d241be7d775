// /virtual_labs: the labs that ship with the interface, in catalogue order.
import { useRouter } from 'next/router';
import { SimpleGrid, Stack } from '@mantine/core';
import { PageHeader, usePageTitle } from '@/ui';
import { useToast } from '@/components/Toast';
import { LabCard } from '@/features/labs/LabCard';
import { useOnline } from '@/lib/cache/useOnline';
import { builtInLabs, labAccessKey, openAway, openErrorText, openFromIndex, recordLabOpened, useDuzivevLabs, type LabRecord } from '@/features/labs';

export default function PublicIndexPage() {
  usePageTitle('Our Virtual Labs');
  const router = useRouter();
  const { showToast } = useToast();
  const online = useOnline();
  const state = useDuzivevLabs();
  const open = (lab: LabRecord) => {
    recordLabOpened({ lab_id: lab.id, source: 'featured' });
    openFromIndex(lab, { accessKey: () => labAccessKey.get(), navigate: (p) => router.push(p), openAway: (a) => openAway(a) }).catch((e) =>
      showToast('error', openErrorText(e)),
    );
  };
  return (
    <Stack gap="lg" className="labs-index">
      <PageHeader title="Our Virtual Labs" />
      <SimpleGrid cols={{ base: 1, sm: 2, md: 3, xl: 4 }}>
        {builtInLabs.map((lab) => (
          <LabCard key={lab.id} lab={lab} state={state} online={online} onOpen={() => open(lab)} />
        ))}
      </SimpleGrid>
    </Stack>
  );
}
