// The theory-question sheet upload: sent once, then followed every 8 s for up to 5 minutes. The
// operation is remembered so a reload picks the following up again within 20 minutes.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useToast } from '@/components/Toast';
import { pollOperation } from '@/features/staff/kit/operations';
import { fetchImportStatus, operationIdOf, readImportReply, uploadOutcome, type ImportReply } from '@/features/staff/kit/sheetImport';
import { onlineOnly, rowActionError } from '@/features/staff/kit/writes';
import {
  forgetUpload, partialFailedText, rememberUpload, resumableUpload, uploadLimitMs, uploadPollMs, uploadTexts,
} from '@/features/staff/placement-content/checks';
import { uploadQuestionSheet } from '@/features/staff/placement-content/api';

const failedBooks = (body: unknown): number => {
  const r = body && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  const inner = r.data && typeof r.data === 'object' ? (r.data as Record<string, unknown>) : {};
  const list = inner.failed_books ?? r.failed_books;
  if (Array.isArray(list)) return list.length;
  const n = Number(list);
  return Number.isFinite(n) && n > 0 ? n : 0;
};

/** The text of an ended upload, and whether it is good news. */
export function outcomeOf(status: string, reply: ImportReply, raw: unknown): { tone: 'success' | 'error' | 'warning'; text: string } {
  if (status === 'Success') return { tone: 'success', text: uploadTexts.success };
  if (status === 'Partial_Failed') return { tone: 'warning', text: partialFailedText(failedBooks(raw)) };
  return { tone: 'error', text: reply.message || uploadTexts.failed };
}

export function useQuestionUpload(onEnded: () => void) {
  const { showToast } = useToast();
  const [following, setFollowing] = useState(false);
  const abort = useRef<AbortController | null>(null);
  const ended = useRef(onEnded);
  ended.current = onEnded;

  const follow = useCallback(
    async (operationId: string) => {
      abort.current?.abort();
      const ctl = new AbortController();
      abort.current = ctl;
      setFollowing(true);
      let raw: unknown;
      const polled = await pollOperation({
        check: async () => {
          raw = await fetchImportStatus(operationId);
          return readImportReply(raw);
        },
        statusOf: (r) => r.status,
        endStatuses: ['Success', 'Failed', 'Partial_Failed'],
        intervalMs: uploadPollMs,
        timeLimitMs: uploadLimitMs,
        signal: ctl.signal,
      });
      if (polled.status === 'cancelled') return;
      setFollowing(false);
      forgetUpload();
      if (polled.status === 'ended') {
        const out = outcomeOf(polled.result.status, polled.result, raw);
        showToast(out.tone, out.text);
        ended.current();
      } else if (polled.status === 'timeout') showToast('error', uploadTexts.timeout);
      else showToast('error', rowActionError(polled.error));
    },
    [showToast],
  );

  useEffect(() => {
    const id = resumableUpload();
    if (id) void follow(id);
    return () => abort.current?.abort();
  }, [follow]);

  /** Sends the sheet; resolves true when it was taken. */
  const upload = async (sectionId: string, file: File): Promise<boolean> => {
    try {
      const body = await onlineOnly(() => uploadQuestionSheet(sectionId, file), (t, m) => showToast(t, m));
      if (body === undefined) return false;
      const first = uploadOutcome(body);
      if (first.kind === 'follow') {
        rememberUpload(first.operationId);
        void follow(first.operationId);
      } else if (first.kind === 'ended') {
        const out = outcomeOf(first.status, first.reply, body);
        showToast(out.tone, out.text);
        ended.current();
      } else {
        const id = operationIdOf(body);
        if (!id) showToast('error', first.reply.message || uploadTexts.failed);
      }
      return true;
    } catch (e) {
      showToast('error', rowActionError(e) || uploadTexts.failed);
      return false;
    }
  };

  return { following, upload };
}
