// First-run page: offers to download the course data for use without a connection.
import { useEffect, useState } from 'react';
import { useRouter } from 'next/router';
import { showToast } from '@/components/Toast';
import { globalCache as defaultCache, runPrecache, type GlobalCache, type PrecacheProgress } from './globalCache';
import { Alert, Button, Code, Group, List, Stack, Text, ThemeIcon, Title } from '@mantine/core';
import { LoadingState, ProgressBar, SectionCard } from '@/ui';
import { IconCheck, IconCloudDownload, IconDownload, IconInfoCircle, iconSize } from '@/ui/icons';
import styles from './setup.module.css';

type Phase = 'checking' | 'welcome' | 'downloading';
export const redirectDelayMs = 2_000;

function notice(type: 'success' | 'error', message: string) {
  try {
    showToast(type, message);
  } catch {
    console.info(`[Setup] ${message}`);
  }
}

export function SetupPage({ cache = defaultCache }: { cache?: GlobalCache }) {
  const router = useRouter();
  const [phase, setPhase] = useState<Phase>('checking');
  const [progress, setProgress] = useState<PrecacheProgress>({ current: 0, total: 0, currentEndpoint: '', status: 'downloading' });

  useEffect(() => {
    let live = true;
    cache
      .isInstalled()
      .then((installed) => {
        if (!live) return;
        if (installed) void router.replace('/sign_in');
        else setPhase('welcome');
      })
      .catch(() => live && setPhase('welcome'));
    return () => {
      live = false;
    };
    // once, when the page opens
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  async function download() {
    setPhase('downloading');
    setProgress({ current: 0, total: 1, currentEndpoint: '', status: 'downloading' });
    try {
      await runPrecache(setProgress, cache);
      notice('success', 'Installation complete! All course data cached for offline access.');
      setTimeout(() => void router.replace('/sign_in'), redirectDelayMs);
    } catch {
      notice('error', 'Installation failed. Please check your internet connection and try again.');
      setPhase('welcome');
    }
  }

  if (phase === 'checking') {
    return (
      <div className={styles.setup}>
        <LoadingState label="Checking installation status..." />
      </div>
    );
  }

  if (phase === 'welcome') {
    return (
      <div className={styles.setup}>
        <SectionCard className={styles.card} padding="xl">
          <Stack gap="sm">
            <Group gap="sm" wrap="nowrap">
              <ThemeIcon size={44} radius="md" variant="light" aria-hidden="true">
                <IconCloudDownload size={26} />
              </ThemeIcon>
              <div>
                <Title order={1} fz="h2">
                  Welcome to Tamsket
                </Title>
                <Text size="sm" c="dimmed">
                  First-time setup
                </Text>
              </div>
            </Group>
            <Title order={2} fz="h4" mt="sm">
              Download Course Data for Duzivev Access
            </Title>
            <Text size="sm">We&apos;ll download all course materials, lessons, and timelines so you can access them even when offline.</Text>
            <List size="sm" spacing={4} icon={<IconCheck size={iconSize.inline} color="var(--mantine-color-green-7)" aria-hidden="true" />}>
              <List.Item>All courses and lessons</List.Item>
              <List.Item>Timeline and progress tracking</List.Item>
              <List.Item>Works without internet connection</List.Item>
            </List>
            <Alert color="yellow" variant="light" icon={<IconInfoCircle size={iconSize.inline} />}>
              This process may take 5-10 minutes depending on your internet speed. Please ensure you have a stable internet connection.
            </Alert>
            <Group gap="sm" mt="xs">
              <Button leftSection={<IconDownload size={iconSize.inline} />} onClick={() => void download()}>
                Download Course Data
              </Button>
              <Button variant="default" onClick={() => void router.push('/sign_in')}>
                Skip (Online Only)
              </Button>
            </Group>
          </Stack>
        </SectionCard>
      </div>
    );
  }

  const complete = progress.status === 'complete';
  const ratio = progress.total > 0 ? Math.min(1, progress.current / progress.total) : 0;
  return (
    <div className={styles.setup}>
      <SectionCard className={styles.card} padding="xl" aria-live="polite">
        <Stack gap="sm">
          <Title order={1} fz="h2">
            {complete ? 'Complete!' : 'Downloading...'}
          </Title>
          <Text data-testid="setup-count" size="sm" c="dimmed">
            {progress.current} / {progress.total}
          </Text>
          <ProgressBar value={ratio * 100} label="Downloading course data..." tone={complete ? 'success' : 'info'} active={!complete} />
          <Text size="sm">
            Currently processing: <Code>{progress.currentEndpoint}</Code>
          </Text>
          <Text size="sm" c="dimmed">
            Caching data for offline access...
          </Text>
          {complete && (
            <Text c="green.8" fw={600}>
              Installation complete! Redirecting...
            </Text>
          )}
          {progress.status === 'error' && (
            <Text c="red.8">Installation failed: {progress.error || 'An unknown error occurred'}</Text>
          )}
          <Alert color="yellow" variant="light">
            ⚠️ Please do not close this window until the installation is complete.
          </Alert>
        </Stack>
      </SectionCard>
    </div>
  );
}
