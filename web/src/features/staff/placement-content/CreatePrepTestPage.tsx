import { useRouter } from 'next/router';
import { Button } from '@mantine/core';
import { PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconArrowLeft } from '@/ui/icons';
import { PrepTestFields } from './PrepTestForm';
import { prepPaths } from './paths';

export default function CreatePrepTestPage() {
  usePageTitle('Create New Placement Preparation');
  const router = useRouter();
  return (
    <>
      <PageHeader
        title="Create New Placement Preparation"
        actions={
          <Button variant="default" leftSection={<IconArrowLeft size={16} />} onClick={() => router.back()}>
            Go Back
          </Button>
        }
      />
      <SectionCard>
        <PrepTestFields editing={null} onSaved={(id) => void router.push(id ? prepPaths.questions(id) : prepPaths.list)} />
      </SectionCard>
    </>
  );
}
