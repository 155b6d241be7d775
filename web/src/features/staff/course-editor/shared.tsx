// Small pieces the editor's tabs share: the course id in the address, copying ids, write outcomes.
import { useRouter } from 'next/router';
import { ActionIcon, Tooltip } from '@mantine/core';
import { IconCopy, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { rowActionError, sendWrite, waitingText } from '@/lib/staff/writes';

export const noEditText = 'You do not have permission to edit courses.';
export const noEditHint = 'Contact an administrator if you need access.';

/** The `course_id` (or `id`) of the address; '' for a new course. */
export function useCourseParam(): { ready: boolean; id: string } {
  const router = useRouter();
  const raw = router.query.course_id ?? router.query.id;
  return { ready: router.isReady, id: typeof raw === 'string' ? raw : Array.isArray(raw) ? raw[0] ?? '' : '' };
}

export function CopyIdButton({ label, value }: { label: string; value: string }) {
  const { showToast } = useToast();
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(value);
      showToast('success', 'Copied to clipboard!');
    } catch {
      showToast('error', 'Could not copy to the clipboard');
    }
  };
  return (
    <Tooltip label={label}>
      <ActionIcon variant="subtle" aria-label={label} onClick={() => void copy()}>
        <IconCopy size={iconSize.inline} />
      </ActionIcon>
    </Tooltip>
  );
}

/**
 * Runs one editing write and reports it: the success text when sent, the waiting text when the
 * cache layer queued it offline, the server's message (or the fixed text) when it failed.
 * Resolves true when it was sent.
 */
export function useWrite() {
  const { showToast } = useToast();
  return async (run: () => Promise<unknown>, successText: string): Promise<boolean> => {
    try {
      const out = await sendWrite(run);
      if (out.status === 'queued') {
        showToast('warning', waitingText);
        return false;
      }
      showToast('success', successText);
      return true;
    } catch (e) {
      showToast('error', rowActionError(e));
      return false;
    }
  };
}
