// Saving and unsaving an entry, with its toasts; the list of saved entries is asked again after.
import { useCallback, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useToast } from '@/components/Toast';
import { currentUserId } from '@/lib/auth/currentUser';
import { addBookmark, placementKeys, removeBookmark, useBookmarks } from '@/features/placement/queries';

function serverMessage(e: unknown): string | null {
  const m = (e as { response?: { data?: { message?: unknown } } })?.response?.data?.message;
  return typeof m === 'string' && m.trim() ? m : null;
}

export function useBookmarkToggle() {
  const bookmarks = useBookmarks();
  const client = useQueryClient();
  const { showToast } = useToast();
  const [busy, setBusy] = useState<Set<string>>(new Set());

  const savedId = useCallback((entryId: string) => bookmarks.data?.find((b) => b.entryId === entryId)?.id ?? null, [bookmarks.data]);

  const toggle = useCallback(
    async (entryId: string, name: string) => {
      if (busy.has(entryId)) return;
      setBusy((s) => new Set(s).add(entryId));
      const existing = savedId(entryId);
      try {
        if (existing) await removeBookmark(existing);
        else await addBookmark(currentUserId(), entryId);
        showToast('success', existing ? `Removed ${name} from saved` : `Saved ${name}`);
        await client.invalidateQueries(placementKeys.bookmarks(currentUserId()));
      } catch (e) {
        showToast('error', serverMessage(e) ?? 'Could not update saved');
      } finally {
        setBusy((s) => {
          const n = new Set(s);
          n.delete(entryId);
          return n;
        });
      }
    },
    [busy, savedId, showToast, client],
  );

  return { bookmarks, isSaved: (id: string) => savedId(id) !== null, isBusy: (id: string) => busy.has(id), toggle };
}
