// Keeping student lists on this computer, only when asked: one lecture, what a range is missing,
// or the whole range again.
import { useState } from 'react';
import { Button, Radio, Stack, Text } from '@mantine/core';
import { Dialog, ProgressBar } from '@/ui';
import { useToast } from '@/components/Toast';
import { connectivity } from '@/lib/cache/connectivity';
import { attendanceCopies } from '@/lib/results/attendanceCopies';
import { lectureRow } from '@/features/lectures/board';
import type { Lecture } from '@/features/lectures/calendar';
import { counted } from '@/lib/counted';

export const offlineSaveText = 'You are offline — reconnect to save lectures on this device';
export const copyMaxAgeMs = 86_400_000;

type Choice = 'one' | 'missing' | 'all';
const when = (t: number) => new Date(t).toLocaleString('en-US', { dateStyle: 'medium', timeStyle: 'short' });

/** Saves the lectures' student lists and marks; tells the outcome. True when something was saved. */
export function useSaveCopies() {
  const { showToast } = useToast();
  const [progress, setProgress] = useState<number | null>(null);
  const save = async (lectures: Lecture[]): Promise<boolean> => {
    if (!connectivity.isOnline()) {
      showToast('error', offlineSaveText);
      return false;
    }
    if (!lectures.length) {
      showToast('info', 'Nothing to save — everything here is already on this device');
      return false;
    }
    setProgress(0);
    try {
      const r = await attendanceCopies.saveLecturesOffline(lectures.map(lectureRow), (done, total) => setProgress((done / total) * 100));
      if (r.warmed === 0) {
        showToast('error', 'Could not save — the student lists could not be downloaded');
        return false;
      }
      showToast(r.failed ? 'warning' : 'success', `Saved ${counted(r.warmed, 'lecture')} on this device${r.failed ? `; ${r.failed} could not be downloaded` : ''}`);
      return true;
    } catch {
      showToast('error', 'Could not save for offline use');
      return false;
    } finally {
      setProgress(null);
    }
  };
  return { save, progress };
}

export function SaveOnDeviceDialog({ lecture, range, rangeText, storedAt, onClose }: {
  lecture: Lecture | null;
  range: Lecture[];
  rangeText: string;
  storedAt: Record<string, number>;
  onClose: () => void;
}) {
  const missing = range.filter((l) => storedAt[l.id] === undefined);
  const [choice, setChoice] = useState<Choice>(lecture ? 'one' : missing.length ? 'missing' : 'all');
  const { save, progress } = useSaveCopies();
  const target = choice === 'one' && lecture ? [lecture] : choice === 'missing' ? missing : range;
  const run = async () => {
    if (choice === 'missing' && !missing.length) return;
    if (await save(target)) onClose();
  };
  const label: Record<Choice, string> = { one: 'Save lecture', missing: 'Save missing', all: 'Refresh all' };
  return (
    <Dialog
      opened
      onClose={onClose}
      title="Save on this device"
      actions={
        <>
          <Button variant="default" onClick={onClose}>Cancel</Button>
          <Button onClick={run} loading={progress !== null} disabled={(choice === 'missing' && !missing.length) || (choice === 'all' && !range.length)}>{label[choice]}</Button>
        </>
      }
    >
      <Text size="sm">Saved lectures can be marked with no network. Nothing is downloaded unless you ask.</Text>
      <Radio.Group value={choice} onChange={(v) => setChoice(v as Choice)} aria-label="What to save">
        <Stack gap="sm">
          {lecture ? (
            <Radio
              value="one"
              label={`Just this lecture — ${lecture.title}`}
              description={storedAt[lecture.id] !== undefined ? `Already saved ${when(storedAt[lecture.id])}. Saving again replaces that copy with current data.` : 'Downloads its student list and whatever is already marked.'}
            />
          ) : null}
          <Radio
            value="missing"
            label={`All of ${rangeText} that isn't saved yet`}
            description={missing.length ? `${counted(missing.length, 'lecture')} to download. ${range.length - missing.length} already saved and left untouched.` : 'Everything in this range is already on the device.'}
          />
          <Radio
            value="all"
            label={`All of ${rangeText}, replacing saved copies`}
            description={range.length ? `${counted(range.length, 'lecture')} re-downloaded, so every copy reflects the server as of now.` : 'No lectures in this range.'}
          />
        </Stack>
      </Radio.Group>
      <Text size="xs" c="dimmed">Copies stay until you refresh them or they reach 30 days old. Marks you make offline are separate — they always upload on their own once you reconnect.</Text>
      {progress !== null ? <ProgressBar value={progress} label="Saving" /> : null}
    </Dialog>
  );
}

export function HowOfflineWorks({ onClose }: { onClose: () => void }) {
  return (
    <Dialog opened onClose={onClose} title="How offline attendance works" actions={<Button onClick={onClose}>Close</Button>}>
      <Stack gap="xs">
        <Text size="sm">While you are online the board shows live data from the server. Offline it shows the copies saved on this device.</Text>
        <Text size="sm">Nothing is downloaded unless you ask: use "Save on this device", "Save for offline" or "Save day offline" before you lose the connection.</Text>
        <Text size="sm">A saved lecture can be marked with no network. Your marks are kept on this device and upload on their own as soon as you reconnect.</Text>
        <Text size="sm">Saved copies stay for 30 days or until you refresh them. Marks never expire: they stay until the server accepts them, or until you discard them under "Marks that could not be uploaded".</Text>
      </Stack>
    </Dialog>
  );
}
