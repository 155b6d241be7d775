// Failed attempts per problem for the signed-in user, kept for the browser session. Every place
// that runs or submits a bank problem (practice page, contest layout, placement runner) counts
// into this one store; hints open as the count reaches their number.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Hint } from './record';
import { counted } from '@/lib/counted';

export const attemptsKey = (userId: number | string) => `code-hint-attempts:${userId}`;

function readAll(userId: number | string, storage: Storage): Record<string, number> {
  try {
    const v: unknown = JSON.parse(storage.getItem(attemptsKey(userId)) ?? '{}');
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, number>) : {};
  } catch {
    return {};
  }
}

export function failedAttempts(userId: number | string, problemId: number | string, storage: Storage = sessionStorage): number {
  const n = Number(readAll(userId, storage)[String(problemId)]);
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
}

/** One more failed attempt; returns the new count. */
export function addFailedAttempt(userId: number | string, problemId: number | string, storage: Storage = sessionStorage): number {
  const all = readAll(userId, storage);
  const next = failedAttempts(userId, problemId, storage) + 1;
  all[String(problemId)] = next;
  try {
    storage.setItem(attemptsKey(userId), JSON.stringify(all));
  } catch {
    // storage refused: the count still holds for this page
  }
  return next;
}

export const hintIsOpen = (hint: Pick<Hint, 'hint_no'>, failed: number): boolean => failed >= hint.hint_no;
export const openHintCount = (hints: readonly Hint[], failed: number): number => hints.filter((h) => hintIsOpen(h, failed)).length;

/** "Unlocks after {m} more failed attempt(s)" for a closed hint, the plural chosen by m. */
export const unlocksAfterText = (hint: Pick<Hint, 'hint_no'>, failed: number): string =>
  `Unlocks after ${counted(Math.max(0, hint.hint_no - failed), 'more failed attempt')}`;

/** The hints that opened as the count went from `before` to `after`. */
export function newlyOpenedHints(hints: readonly Hint[], before: number, after: number): Hint[] {
  return hints.filter((h) => !hintIsOpen(h, before) && hintIsOpen(h, after));
}

export const hintAvailableText = (hint: Pick<Hint, 'hint_no'>) => `Hint ${hint.hint_no} is now available`;

/**
 * The count of one problem and a way to grow it. `announce` is told of every hint that has just
 * opened, once per hint while this page shows the problem. `addFailure` returns the new count.
 */
export function useFailedAttempts(
  userId: number | string,
  problemId: number | string,
  hints: readonly Hint[],
  announce: (hint: Hint) => void,
): { failed: number; addFailure: () => number } {
  const [failed, setFailed] = useState(() => (problemId ? failedAttempts(userId, problemId) : 0));
  const announced = useRef(new Set<number>());
  const latest = useRef({ hints, announce, failed });
  latest.current = { hints, announce, failed };
  useEffect(() => {
    announced.current = new Set();
    setFailed(problemId ? failedAttempts(userId, problemId) : 0);
  }, [userId, problemId]);
  const addFailure = useCallback(() => {
    if (!problemId) return 0;
    const before = latest.current.failed;
    const after = addFailedAttempt(userId, problemId);
    latest.current.failed = after;
    setFailed(after);
    for (const h of newlyOpenedHints(latest.current.hints, before, after)) {
      if (announced.current.has(h.hint_no)) continue;
      announced.current.add(h.hint_no);
      latest.current.announce(h);
    }
    return after;
  }, [userId, problemId]);
  return { failed, addFailure };
}
