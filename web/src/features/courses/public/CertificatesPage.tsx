// The learner's certificates: in the program each one is saved to Downloads (its one window keeps
// the list), in a browser it opens its public verification page in a new window.
import { useState } from 'react';
import { Button, SimpleGrid, Stack, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { EmptyState, ErrorState, PageHeader, SectionCard, SkeletonCard, usePageTitle } from '@/ui';
import { IconCertificate, IconDownload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { isNativeShell } from '@/lib/native';
import { ExportRefused, exportFile } from '@/lib/native/fileExport';
import { NotPdfError, fetchCertificateBytes, fetchCertificates, type CertificateCard } from '@/features/courses/publicQueries';
import { unexpectedText } from './shared';

export const certificateViewHref = (id: string) => `/certificate/view/?id=${encodeURIComponent(id)}`;
export const certificateFileName = (id: string) => `certificate-${id}.pdf`;
const gettingFailed = 'An error occurred while getting the certificate';

export default function CertificatesPage() {
  usePageTitle('Certificates');
  const { showToast } = useToast();
  const list = useQuery({ queryKey: ['certificates', 'list'], queryFn: fetchCertificates });
  const [saving, setSaving] = useState<string | null>(null);

  const save = async (id: string) => {
    setSaving(id);
    try {
      const bytes = await fetchCertificateBytes(id);
      await exportFile(new Blob([bytes as BlobPart], { type: 'application/pdf' }), certificateFileName(id), showToast);
    } catch (e) {
      if (e instanceof NotPdfError) showToast('error', e.message);
      else if (!(e instanceof ExportRefused)) showToast('error', gettingFailed);
    } finally {
      setSaving(null);
    }
  };

  const open = (c: CertificateCard) => {
    if (!c.id) {
      showToast('error', gettingFailed);
      return;
    }
    // the program has one window and no browser Back: the list stays and the file goes to Downloads
    if (isNativeShell()) void save(c.id);
    else window.open(certificateViewHref(c.id), '_blank', 'noopener,noreferrer');
  };

  let body;
  if (list.isLoading) {
    body = (
      <SimpleGrid cols={{ base: 1, sm: 2, lg: 3 }}>
        {[0, 1, 2].map((i) => (
          <SkeletonCard key={i} />
        ))}
      </SimpleGrid>
    );
  } else if (list.isError) {
    body = <ErrorState message={unexpectedText} onRetry={() => void list.refetch()} />;
  } else if (!list.data?.length) {
    body = (
      <SectionCard>
        <EmptyState icon={<IconCertificate size={iconSize.state} stroke={1.5} />} title="No Certificates Issued" />
      </SectionCard>
    );
  } else {
    body = (
      <SimpleGrid cols={{ base: 1, sm: 2, lg: 3 }}>
        {list.data.map((c, i) => (
          <SectionCard key={c.id || `missing-${i}`} className="certificate-card" data-certificate={c.id}>
            <Stack gap="xs" align="flex-start">
              <IconCertificate size={iconSize.state} stroke={1.5} aria-hidden="true" />
              <Text fw={600}>{c.studentName}</Text>
              <Text size="sm" c="dimmed">
                {c.subject}
              </Text>
              <Button
                variant="light"
                leftSection={<IconDownload size={iconSize.inline} />}
                loading={saving !== null && saving === c.id}
                disabled={saving !== null}
                onClick={() => open(c)}
              >
                Download
              </Button>
            </Stack>
          </SectionCard>
        ))}
      </SimpleGrid>
    );
  }
  return (
    <Stack gap="lg" className="certificates-page">
      <PageHeader title="Certificates" />
      {body}
    </Stack>
  );
}
