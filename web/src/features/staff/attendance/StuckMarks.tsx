// Marks that stopped retrying: each lecture is looked up on the server, then retried or discarded.
import { useCallback, useEffect, useState } from 'react';
import { Button, Group, Stack, Text } from '@mantine/core';
import { ConfirmDialog, SectionCard, StatusBadge } from '@/ui';
import { useToast } from '@/components/Toast';
import { useOnline } from '@/lib/cache/useOnline';
import { attendanceCopies, type LectureLookup } from '@/lib/results/attendanceCopies';
import { duzivevAttendanceStorage, type FailedGroup } from '@/lib/results/attendanceStorage';
import { attendanceSync } from '@/lib/results/attendanceSync';
import { lectureDay } from '@/features/lectures';
import { counted } from '@/lib/counted';

export const nothingStuckText = 'Nothing is stuck. Everything you marked has reached the server.';
export const deletedLectureText = 'This lecture no longer exists on the server — it was deleted after you marked it, so these marks can never be uploaded.';

const when = (t: number) => new Date(t).toLocaleString('en-US', { dateStyle: 'medium', timeStyle: 'short' });
const clock = (v: unknown) => {
  const d = new Date(String(v ?? ''));
  return Number.isNaN(d.getTime()) ? '' : d.toLocaleTimeString('en-US', { hour: '2-digit', minute: '2-digit' });
};

export function StuckMarks({ userId, version }: { userId: number; version: number }) {
  const { showToast } = useToast();
  const online = useOnline();
  const [groups, setGroups] = useState<FailedGroup[]>([]);
  const [lookups, setLookups] = useState<Record<string, LectureLookup>>({});
  const [discarding, setDiscarding] = useState<FailedGroup | null>(null);
  const [busy, setBusy] = useState<string | null>(null);

  const load = useCallback(async () => {
    if (userId <= 0) return;
    const g = await duzivevAttendanceStorage.getFailedGroups(userId).catch(() => []);
    setGroups(g);
    const found: Record<string, LectureLookup> = {};
    for (const x of g) found[x.lecture_id] = await attendanceCopies.lookupLecture(x.lecture_id);
    setLookups(found);
  }, [userId]);
  useEffect(() => {
    void load();
  }, [load, version, online]);

  const retry = async (g: FailedGroup) => {
    setBusy(g.lecture_id);
    try {
      await duzivevAttendanceStorage.retryLecture(userId, g.lecture_id);
      await attendanceSync.syncPending(userId, { silent: true });
      const left = await duzivevAttendanceStorage.getMarksForLecture(userId, g.lecture_id);
      showToast(left.length ? 'error' : 'success', left.length ? 'Upload failed again — the marks are still here' : 'Marks uploaded');
    } finally {
      setBusy(null);
    }
  };
  const discard = async (g: FailedGroup) => {
    setBusy(g.lecture_id);
    try {
      const n = await duzivevAttendanceStorage.discardLecture(userId, g.lecture_id);
      showToast('success', `Discarded ${counted(n, 'mark')}`);
    } catch {
      showToast('error', 'Could not discard the marks');
    } finally {
      setBusy(null);
      setDiscarding(null);
    }
  };

  return (
    <SectionCard title="Marks that could not be uploaded">
      {groups.length === 0 ? (
        <Text size="sm">{nothingStuckText}</Text>
      ) : (
        <Stack gap="sm">
          <Text size="sm" c="dimmed">These stopped retrying after three attempts. Nothing is lost — decide what happens to each.</Text>
          {!online ? <Text size="sm" c="orange">Duzivev — whether these lectures still exist cannot be checked, and retrying needs a connection.</Text> : null}
          {groups.map((g) => {
            const look = lookups[g.lecture_id];
            const lecture = look?.status === 'found' ? look.lecture : null;
            const deleted = look?.status === 'deleted';
            const title = (lecture?.course_title as string | undefined) || g.category_name || `Lecture ${g.lecture_id.slice(-6)}`;
            return (
              <Stack key={g.lecture_id} gap={4} p="sm" style={{ border: '1px solid var(--mantine-color-default-border)', borderRadius: 'var(--mantine-radius-sm)' }} aria-label={title} role="group">
                <Group justify="space-between">
                  <Text fw={600}>{title}</Text>
                  <Group gap="xs">
                    <StatusBadge tone="neutral">{counted(g.total, 'mark')}</StatusBadge>
                    <StatusBadge tone="success">{`P ${g.present}`}</StatusBadge>
                    <StatusBadge tone="danger">{`A ${g.absent}`}</StatusBadge>
                  </Group>
                </Group>
                {lecture ? <Text size="sm">{[lectureDay(String(lecture.start_time ?? '')), [clock(lecture.start_time), clock(lecture.end_time)].filter(Boolean).join(' – ')].filter(Boolean).join(', ')}</Text> : null}
                {g.division_name ? <Text size="sm">{g.division_name}</Text> : null}
                <Text size="xs" c="dimmed">{`marked ${when(g.updated_at)}`}</Text>
                {g.last_error ? <Text size="xs" c="red">{`Last error: ${g.last_error}`}</Text> : null}
                {deleted ? <Text size="sm" c="red">{deletedLectureText}</Text> : null}
                <Group gap="xs">
                  {!deleted ? <Button size="xs" disabled={!online} loading={busy === g.lecture_id} onClick={() => retry(g)}>Retry</Button> : null}
                  <Button size="xs" color="red" variant="light" disabled={busy === g.lecture_id} onClick={() => setDiscarding(g)}>Discard</Button>
                </Group>
              </Stack>
            );
          })}
        </Stack>
      )}
      <ConfirmDialog
        opened={discarding !== null}
        title="Discard these marks?"
        message={discarding ? `${counted(discarding.total, 'mark')} will be deleted from this device and never uploaded.` : null}
        confirmLabel="Discard for good"
        danger
        busy={busy !== null}
        onConfirm={() => discarding && discard(discarding)}
        onCancel={() => setDiscarding(null)}
      />
    </SectionCard>
  );
}
