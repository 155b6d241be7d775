// Offers a newer version of the application: check, download with progress, install, restart.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Button, CloseButton, Group, Loader, Paper, Progress, ScrollArea, Stack, Text, Title } from '@mantine/core';
import { IconCloudDownload, iconSize } from '@/ui/icons';
import type { Notify } from './fileExport';
import { checkForUpdate, relaunch, type DownloadEvent, type Update } from './updater';

type Phase = 'hidden' | 'offered' | 'downloading' | 'installing';

export interface UpdateCheckerProps {
  checkOnMount?: boolean;
  /** Milliseconds between silent checks (an hour unless given); 0 for none. */
  checkInterval?: number;
  /** The current route path; some pages must not be interrupted by an install. */
  pathname: string;
  /** The route's query: the learner's problem page is a contest only with an attempt. */
  query?: Record<string, unknown>;
  notify: Notify;
}

function failureText(e: unknown): string {
  if (typeof e === 'string' && e) return e;
  const m = (e as any)?.message;
  return m ? String(m) : 'Unknown error';
}

/** Pages with a running test or contest; installing there would end it. */
export function isTestInProgress(pathname: string, query: Record<string, unknown> = {}): boolean {
  const path = pathname.length > 1 ? pathname.replace(/\/$/, '') : pathname;
  if (path === '/placement_preparation' || pathname.startsWith('/ai_interview')) return true;
  // the timed online test, and the contest layout of the problem page
  if (path === '/test' || path === '/panel/code_editor/problem') return true;
  return path === '/app/code_editor/problem' && (Boolean(query.hackathonId) || Boolean(query.attachmentId));
}

/** Percentage of a download: 0 until the total is known. */
export function downloadPercent(downloaded: number, total: number): number {
  return total > 0 ? Math.round((downloaded / total) * 100) : 0;
}

export default function UpdateChecker({ checkOnMount = true, checkInterval = 3_600_000, pathname, query, notify }: UpdateCheckerProps) {
  const [phase, setPhase] = useState<Phase>('hidden');
  const [update, setUpdate] = useState<Update | null>(null);
  const [progress, setProgress] = useState(0);
  const notifyRef = useRef(notify);
  notifyRef.current = notify;
  // One update at a time: a check during a download or install changes nothing, and a new
  // offer closes the one before it.
  const busy = useRef(false);
  const offered = useRef<Update | null>(null);

  const check = useCallback(async (silent: boolean) => {
    if (busy.current) return;
    console.log('🔍 Checking for updates...');
    try {
      const found = await checkForUpdate();
      if (busy.current) {
        found?.close().catch(() => {});
        return;
      }
      if (found) {
        if (offered.current && offered.current !== found) offered.current.close().catch(() => {});
        offered.current = found;
        setUpdate(found);
        setPhase('offered');
        notifyRef.current('info', `🎉 New version ${found.version} is available!`);
      } else if (!silent) {
        notifyRef.current('success', 'You are running the latest version');
      }
    } catch (e) {
      console.warn('Update check failed:', e);
      if (!silent) notifyRef.current('error', `Failed to check for updates: ${failureText(e)}`);
    }
  }, []);

  useEffect(() => {
    const timers: ReturnType<typeof setTimeout>[] = [];
    let interval: ReturnType<typeof setInterval> | undefined;
    if (checkOnMount) timers.push(setTimeout(() => void check(true), 5000));
    if (checkInterval > 0) interval = setInterval(() => void check(true), checkInterval);
    return () => {
      timers.forEach(clearTimeout);
      if (interval) clearInterval(interval);
    };
  }, [checkOnMount, checkInterval, check]);

  useEffect(
    () => () => {
      offered.current?.close().catch(() => {});
      offered.current = null;
    },
    [],
  );

  const dismiss = () => {
    setPhase('hidden');
    update?.close().catch(() => {});
    if (offered.current === update) offered.current = null;
    setUpdate(null);
  };

  const install = async () => {
    if (!update || busy.current) return;
    if (isTestInProgress(pathname, query)) {
      notify('info', 'Finish your test first, then install the update.');
      return;
    }
    busy.current = true;
    setPhase('downloading');
    setProgress(0);
    notify('info', `Downloading update ${update.version}...`);
    let total = 0;
    let downloaded = 0;
    try {
      await update.downloadAndInstall((e: DownloadEvent) => {
        if (e.event === 'Started') {
          total = Number(e.data?.contentLength) || 0;
          downloaded = 0;
        } else if (e.event === 'Progress') {
          downloaded += Number(e.data?.chunkLength) || 0;
          setProgress(downloadPercent(downloaded, total));
        } else if (e.event === 'Finished') {
          setProgress(100);
        }
      });
      setPhase('installing');
      notify('success', 'Update installed! Restarting application...');
      await new Promise((r) => setTimeout(r, 2000));
      await relaunch();
    } catch (e) {
      notify('error', `Failed to install update: ${failureText(e)}`);
      setPhase('offered');
      busy.current = false;
    }
  };

  if (phase === 'hidden' || !update) return null;
  const working = phase === 'downloading' || phase === 'installing';
  // data-toasts-avoid: toasts are placed where they leave the dialog's text readable
  return (
    <Paper className="update-checker" data-toasts-avoid="" role="dialog" aria-label="Update Available" withBorder shadow="lg" radius="md" p="md" w={340}>
      <Group justify="space-between" wrap="nowrap" mb="xs">
        <Group gap="xs" wrap="nowrap">
          <IconCloudDownload size={iconSize.nav} aria-hidden="true" />
          <Title order={3} fz="md">
            Update Available
          </Title>
        </Group>
        {!working && <CloseButton aria-label="Close" onClick={dismiss} />}
      </Group>
      <Stack gap={6}>
        <Text size="sm">
          <strong>New Version:</strong> {update.version}
        </Text>
        <Text size="sm" c="dimmed">
          <strong>Current:</strong> {update.currentVersion}
        </Text>
        {update.body ? (
          <div>
            <Text size="sm" fw={700}>
              What&apos;s New:
            </Text>
            <ScrollArea.Autosize mah={160}>
              <pre className="update-notes">{update.body}</pre>
            </ScrollArea.Autosize>
          </div>
        ) : null}
        {phase === 'downloading' && (
          <div className="update-checker__progress">
            <Group justify="space-between" mb={4}>
              <Text size="sm">Downloading...</Text>
              <Text size="sm" data-testid="update-progress">{`${progress}%`}</Text>
            </Group>
            <Progress value={progress} aria-label="Downloading..." radius="xl" />
          </div>
        )}
        {phase === 'installing' && (
          <Group gap="xs">
            <Loader size="xs" />
            <Text size="sm">Installing update...</Text>
          </Group>
        )}
        {!working && (
          <Group justify="flex-end" gap="sm" mt="xs">
            <Button variant="default" onClick={dismiss}>
              Later
            </Button>
            <Button onClick={() => void install()}>Update Now</Button>
          </Group>
        )}
      </Stack>
    </Paper>
  );
}
