// "Code Viewer": the code of one submission, read-only. The practice page, the contest layout
// and the placement runner open it for one submission; the contest results pages render one
// `SubmissionCode` block per submission of an attempt inside the same dialog.
import type { ReactNode } from 'react';
import { Box, Stack, Text } from '@mantine/core';
import { useMediaQuery } from '@mantine/hooks';
import { Dialog } from '@/ui';
import { submittedOnText } from '@/features/practice';

export interface SubmissionView {
  passed: boolean;
  code: string;
  submittedAt: string | null;
}

const dark = { background: '#1f2227', color: '#d4d7dd', muted: '#9aa0a9', code: '#15171b', border: '#343840' };
const light = { background: undefined, color: undefined, muted: undefined, code: 'var(--mantine-color-gray-0)', border: 'var(--mantine-color-gray-3)' };

/** Follows the system's colour scheme, as the viewer sits over pages of either look. */
export function useViewerScheme() {
  return useMediaQuery('(prefers-color-scheme: dark)', false, { getInitialValueInEffect: false }) ? dark : light;
}

/** Status, date and code of one submission. */
export function SubmissionCode({ submission, heading }: { submission: SubmissionView; heading?: ReactNode }) {
  const c = useViewerScheme();
  const on = submittedOnText(submission.submittedAt);
  return (
    <Stack gap={6} className="submission-code">
      {heading}
      <Text size="sm">
        <span style={{ color: c.muted }}>Submission: </span>
        <Text span fw={600} c={submission.passed ? 'teal' : 'red'}>
          {submission.passed ? 'Accepted' : 'Failed'}
        </Text>
      </Text>
      {on ? (
        <Text size="sm">
          <span style={{ color: c.muted }}>Submitted On: </span>
          {on}
        </Text>
      ) : null}
      <Box
        component="pre"
        aria-label="Submitted code"
        tabIndex={0}
        m={0}
        p="sm"
        style={{ background: c.code, color: c.color, border: `1px solid ${c.border}`, borderRadius: 4, overflow: 'auto', maxHeight: '60vh', fontSize: 13 }}
      >
        <code>{submission.code.trim() ? submission.code : '// No code provided'}</code>
      </Box>
    </Stack>
  );
}

export interface CodeViewerDialogProps {
  opened: boolean;
  onClose: () => void;
  /** One submission; null reads "No Solution Submitted". */
  submission?: SubmissionView | null;
  /** Content in place of the one submission (an attempt's blocks). */
  children?: ReactNode;
}

export function CodeViewerDialog({ opened, onClose, submission = null, children }: CodeViewerDialogProps) {
  const c = useViewerScheme();
  const colours = { background: c.background, color: c.color };
  return (
    <Dialog opened={opened} onClose={onClose} title="Code Viewer" size="xl" styles={{ content: colours, header: colours }}>
      {children ?? (submission ? <SubmissionCode submission={submission} /> : <Text c="dimmed">No Solution Submitted</Text>)}
    </Dialog>
  );
}
