// "Code Viewer" for a whole contest attempt: every submission of the attempt, each under the name
// of the contest problem at the same position. The contest results pages open it.
import { useEffect, useState } from 'react';
import { Divider, Stack, Text } from '@mantine/core';
import { LoadingState } from '@/ui';
import { useToast } from '@/components/Toast';
import { fetchHackathon } from '@/features/hackathons';
import { fetchAttemptSubmissions, type PastSubmission } from '@/features/practice';
import { CodeViewerDialog, SubmissionCode } from './CodeViewerDialog';

export interface AttemptCodeViewerProps {
  opened: boolean;
  onClose: () => void;
  attachmentId: string | number;
  hackathonId: string | number;
}

interface Loaded {
  submissions: PastSubmission[];
  names: string[];
}

export function AttemptCodeViewer({ opened, onClose, attachmentId, hackathonId }: AttemptCodeViewerProps) {
  const { showToast } = useToast();
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  useEffect(() => {
    if (!opened) return;
    let live = true;
    setLoaded(null);
    (async () => {
      const submissions = await fetchAttemptSubmissions(attachmentId);
      const contest = await fetchHackathon(hackathonId);
      return { submissions, names: contest?.question_list ?? [] };
    })()
      .then((l) => live && setLoaded(l))
      .catch(() => {
        if (!live) return;
        showToast('error', 'Failed to fetch submissions');
        onClose();
      });
    return () => {
      live = false;
    };
    // a new attempt or a new opening reads again
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [opened, attachmentId, hackathonId]);
  let body;
  if (!loaded) body = <LoadingState label="Loading submissions..." />;
  else if (!loaded.submissions.length) body = <Text c="dimmed">No solution submitted successfully</Text>;
  else {
    body = (
      <Stack gap="md">
        {loaded.submissions.map((s, i) => (
          <Stack key={`${s.id}-${i}`} gap="xs">
            {i > 0 ? <Divider /> : null}
            <SubmissionCode submission={s} heading={<Text fw={600}>{`Problem: ${loaded.names[i] ?? ''}`}</Text>} />
          </Stack>
        ))}
      </Stack>
    );
  }
  return (
    <CodeViewerDialog opened={opened} onClose={onClose}>
      {body}
    </CodeViewerDialog>
  );
}
