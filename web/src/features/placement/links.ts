// Addresses of the preparation pages, and opening server-given web addresses safely.
import { isNativeShell, openExternal } from '@/lib/native';
import { type Kind } from './catalogue';
import { text, webAddress } from './records';

const query = (params: Record<string, unknown>) => {
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(params)) if (v !== undefined && v !== null && v !== '') q.set(k, String(v));
  const s = q.toString();
  return s ? `?${s}` : '';
};

export const detailsHref = (entryId: unknown, extra: Record<string, unknown> = {}) =>
  `/app/placement_preparation/details${query({ id: entryId, ...extra })}`;

export interface RunnerTarget {
  placementId: unknown;
  ctaId?: unknown;
  roundType?: unknown;
  topicId?: unknown;
  topicName?: unknown;
  entryId?: unknown;
  entryName?: unknown;
  kind?: Kind | null;
  /** The running attempt to resume. */
  attemptId?: unknown;
}

/** The test runner, starting a test or resuming the given attempt. */
export const runnerHref = (t: RunnerTarget) =>
  `/placement_preparation${query({
    placementId: t.placementId,
    attachmentPrefix: t.attemptId,
    cta_id: t.ctaId,
    round_type: t.roundType,
    topic_id: t.topicId,
    topic_name: t.topicName,
    com_id: t.entryId,
    com_name: t.entryName,
    module: t.kind,
  })}`;

/**
 * The result of an attempt. The runner passes on what it knows of the attempt (topic name, entry,
 * kind) under its own query names, so the result need not find the topic among the tried ones.
 */
export const resultHref = (a: {
  placementId: unknown;
  attemptId: unknown;
  ctaId?: unknown;
  roundType?: unknown;
  topicId?: unknown;
  topicName?: unknown;
  entryId?: unknown;
  entryName?: unknown;
  kind?: unknown;
}) =>
  `/placement_preparation/result${query({
    placementId: a.placementId,
    attemptId: a.attemptId,
    cta_id: a.ctaId,
    round_type: a.roundType,
    topic_id: a.topicId,
    topic_name: a.topicName,
    com_id: a.entryId,
    com_name: a.entryName,
    module: a.kind,
  })}`;

/** What the runner knows of an attempt, for its result's address. */
export const resultContext = (c: { topicName?: unknown; entryId?: unknown; entryName?: unknown; module?: unknown }) => ({
  topicName: c.topicName,
  entryId: c.entryId,
  entryName: c.entryName,
  kind: c.module,
});

/** A placement-round AI interview. */
export const interviewHref = (t: { ctaId: unknown; attachmentId: unknown; topicId: unknown }) =>
  `/ai_interview${query({ selectedPage: 2, cta_id: t.ctaId, cta_attachment_id: t.attachmentId, topic_id: t.topicId })}`;

/**
 * Opens a server-given address: in the shell through the desktop's browser, else in a new tab.
 * Anything that is not http(s) is refused; resolves false then.
 */
export async function openWebAddress(value: unknown): Promise<boolean> {
  const address = webAddress(text(value));
  if (!address) return false;
  if (isNativeShell()) {
    await openExternal(address);
    return true;
  }
  window.open(address, '_blank', 'noopener,noreferrer');
  return true;
}
