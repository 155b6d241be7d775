// The public verification page of a certificate: the document drawn from its bytes. In the program
// (one window, no browser Back) and after a move inside the app it offers the way back to the list.
import { useRouter } from 'next/router';
import { useEffect, useState } from 'react';
import { Alert, Box, Button, Stack, Text } from '@mantine/core';
import { EmptyState, LoadingState, SectionCard, usePageTitle } from '@/ui';
import { IconArrowLeft, IconCircleCheck, IconAlertTriangle, iconSize } from '@/ui/icons';
import { isNativeShell } from '@/lib/native';
import { backInApp, canGoBackInApp } from '@/lib/routing/inAppBack';
import { PdfViewer } from '@/features/courses/lesson/PdfViewer';
import { fetchCertificateBytes } from '@/features/courses/publicQueries';
import { param } from './shared';

export const minimumSpinnerMs = 500;

type State = { state: 'verifying' } | { state: 'invalid' } | { state: 'verified'; bytes: Uint8Array };

export default function CertificateViewPage() {
  usePageTitle('Certificate');
  const router = useRouter();
  const id = param(router.query.id);
  const [view, setView] = useState<State>({ state: 'verifying' });
  const [backShown, setBackShown] = useState(false);
  useEffect(() => setBackShown(isNativeShell() || canGoBackInApp()), []);
  const back = backShown ? (
    <Button variant="subtle" leftSection={<IconArrowLeft size={iconSize.inline} />} onClick={() => backInApp(router, '/app/certificates')} className="certificate-back">
      Back to certificates
    </Button>
  ) : null;

  useEffect(() => {
    if (!router.isReady) return;
    let live = true;
    setView({ state: 'verifying' });
    const pause = new Promise((r) => setTimeout(r, minimumSpinnerMs));
    const load = id ? fetchCertificateBytes(id) : Promise.reject(new Error('no certificate id'));
    Promise.allSettled([load, pause]).then(([r]) => {
      if (!live) return;
      setView(r.status === 'fulfilled' ? { state: 'verified', bytes: r.value } : { state: 'invalid' });
    });
    return () => {
      live = false;
    };
  }, [router.isReady, id]);

  if (view.state === 'verifying') {
    return (
      <Box p="xl">
        {back}
        <LoadingState label="Verifying certificate..." />
      </Box>
    );
  }
  if (view.state === 'invalid') {
    return (
      <Stack p="md" gap="sm">
        {back ? <Box>{back}</Box> : null}
        <SectionCard maw={560} mx="auto" my="xl" className="certificate-invalid">
          <EmptyState
            titleOrder={1}
            icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />}
            title="Invalid Certificate"
            message={
              <Stack gap={4} align="center">
                <span>The certificate you&apos;re trying to access is either invalid or has expired.</span>
                <Text size="sm" ff="monospace">{`Certificate ID: ${id}`}</Text>
              </Stack>
            }
          />
        </SectionCard>
      </Stack>
    );
  }
  return (
    <Stack gap="sm" p="md" className="certificate-view" style={{ minHeight: '100vh' }}>
      {back ? <Box>{back}</Box> : null}
      <Alert color="green" variant="light" icon={<IconCircleCheck size={iconSize.inline} />} role="status">
        Certificate verified successfully!
      </Alert>
      <Box style={{ flex: 1, minHeight: 0 }}>
        <PdfViewer data={view.bytes} title={`Certificate ${id}`} />
      </Box>
    </Stack>
  );
}
