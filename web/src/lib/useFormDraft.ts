// A form's working copy: what is typed is kept (for its own user) through a remount, a reload and
// a closed window, and a new server copy of the record merges into the typed fields instead of
// replacing them.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { FieldValues, Path, PathValue, UseFormReturn } from 'react-hook-form';
import { threeWayMerge, WorkingCopy, type DocumentIdentity } from '@/lib/workingCopy';

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);
// a password typed into a form is never written to the device
const secret = /password/i;
const keptOf = <F>(values: F): F => Object.fromEntries(Object.entries(values as Record<string, unknown>).filter(([k]) => !secret.test(k))) as F;

export interface FormDraft<F> {
  /**
   * The server's values the typed edits started from: the record as shown, or, for a kept draft
   * a newer save changed under the same fields, the older values (so the save asks).
   */
  base: F | null;
  /** A save ended (saved, or the newer version kept) and the record was read again: the form shows the server's copy, the draft goes. */
  saved(): void;
  /** Throws the typed edits away. */
  discard(): void;
}

/**
 * `identity` null keeps nothing (no user yet). `server` is the record's values as the server holds
 * them, null while loading; the same values in a new object change nothing.
 */
export function useFormDraft<F extends FieldValues>(form: UseFormReturn<F>, identity: DocumentIdentity | null, server: F | null): FormDraft<F> {
  const key = identity ? `${identity.kind}\u0000${identity.id}` : null;
  const copy = useMemo(() => (identity ? new WorkingCopy<F>({ identity }) : null), [key]); // eslint-disable-line react-hooks/exhaustive-deps
  const shown = useRef<F | null>(null);
  const [base, setBase] = useState<F | null>(null);
  const serverText = server === null ? null : JSON.stringify(server);

  useEffect(() => {
    shown.current = null;
    return () => copy?.dispose();
  }, [copy]);

  const { reset, getValues, setValue } = form;
  useEffect(() => {
    if (!server) return;
    const put = (values: F) => {
      // the server's values are the form's defaults, so what differs from them is the typed work
      reset(server);
      for (const [k, v] of Object.entries(values)) if (!same(v, server[k])) setValue(k as Path<F>, v as PathValue<F, Path<F>>, { shouldDirty: true });
    };
    const prev = shown.current;
    shown.current = server;
    if (prev === null) {
      const kept = copy?.open({ value: keptOf(server), version: JSON.stringify(keptOf(server)) });
      if (!kept || kept.state === 'none') {
        reset(server);
        setBase(server);
      } else if (kept.state === 'current' || !kept.conflicts.length) {
        put({ ...server, ...(kept.state === 'current' ? kept.draft.value : (kept.merged ?? kept.draft.value)) });
        setBase(server);
      } else {
        // both changed the same field: the typed value stays, and the save asks
        const mine = { ...server, ...(kept.merged ?? {}) } as Record<string, unknown>;
        for (const path of kept.conflicts) {
          const top = path.split('.')[0];
          mine[top] = (kept.draft.value as Record<string, unknown>)[top];
        }
        put(mine as F);
        setBase({ ...server, ...kept.draft.original });
      }
      return;
    }
    if (same(prev, server)) return;
    const typed = getValues();
    const m = threeWayMerge(prev, typed, server);
    const mine = { ...m.merged } as Record<string, unknown>;
    for (const path of m.conflicts) {
      const top = path.split('.')[0];
      mine[top] = (typed as Record<string, unknown>)[top];
    }
    put(mine as F);
    setBase((b) => (m.conflicts.length ? (b ?? prev) : server));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [copy, serverText]);

  useEffect(() => {
    if (!copy) return;
    const sub = form.watch((values) => {
      const now = shown.current;
      const kept = keptOf(values as F);
      if (now && same(kept, keptOf(now))) copy.discard();
      else copy.edit(kept);
    });
    return () => sub.unsubscribe();
  }, [copy, form]);

  return useMemo(
    () => ({
      base,
      saved: () => {
        copy?.discard();
        const now = shown.current;
        if (now) {
          reset(now);
          setBase(now);
        }
      },
      discard: () => copy?.discard(),
    }),
    [base, copy, reset],
  );
}
