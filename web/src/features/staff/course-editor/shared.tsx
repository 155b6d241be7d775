// Small pieces the editor's tabs share: the course id in the address, copying ids, write outcomes.
import type { ReactNode } from 'react';
import { useRouter } from 'next/router';
import { ActionIcon, Group, Tooltip } from '@mantine/core';
import { IconArrowDown, IconArrowUp, IconCopy, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';

export { noEditHint, noEditText, noPreviewRightText, noViewText } from '../kit/refusals';

/** The `course_id` (or `id`) of the address; '' for a new course. */
export function useCourseParam(): { ready: boolean; id: string } {
  const router = useRouter();
  const raw = router.query.course_id ?? router.query.id;
  return { ready: router.isReady, id: typeof raw === 'string' ? raw : Array.isArray(raw) ? raw[0] ?? '' : '' };
}

/** An icon button with its tooltip; `name` is the accessible name when it must say more than the tooltip. */
export function IconAction({ label, name, onClick, color, disabled, children }: {
  label: string;
  name?: string;
  onClick: () => void;
  color?: string;
  disabled?: boolean;
  children: ReactNode;
}) {
  return (
    <Tooltip label={label}>
      <ActionIcon variant="subtle" color={color} aria-label={name ?? label} onClick={onClick} disabled={disabled}>
        {children}
      </ActionIcon>
    </Tooltip>
  );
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
    <IconAction label={label} onClick={() => void copy()}>
      <IconCopy size={iconSize.inline} />
    </IconAction>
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

/** The ids in order after moving one place up (-1) or down (+1). */
export function moved(ids: string[], id: string, by: -1 | 1): string[] {
  const i = ids.indexOf(id);
  const j = i + by;
  if (i < 0 || j < 0 || j >= ids.length) return ids;
  const next = [...ids];
  [next[i], next[j]] = [next[j], next[i]];
  return next;
}

/** "Move up" / "Move down" of one row among `ids`; `onMove` gets the new order. */
export function MoveButtons({ ids, id, onMove }: { ids: string[]; id: string; onMove: (ids: string[]) => void }) {
  const i = ids.indexOf(id);
  return (
    <Group gap={2}>
      <IconAction label="Move up" disabled={i <= 0} onClick={() => onMove(moved(ids, id, -1))}>
        <IconArrowUp size={iconSize.inline} />
      </IconAction>
      <IconAction label="Move down" disabled={i === ids.length - 1} onClick={() => onMove(moved(ids, id, 1))}>
        <IconArrowDown size={iconSize.inline} />
      </IconAction>
    </Group>
  );
}
