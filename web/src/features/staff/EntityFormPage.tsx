// The shape every staff edit page shares: the record named by the address's `id`, loaded into a
// form; the header, the loading, failure and not-found states; Cancel and the save back to the list.
import { useCallback, useMemo, useState, type ReactNode } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useForm, type DefaultValues, type FieldValues, type UseFormReturn } from 'react-hook-form';
import { useQuery, type UseQueryResult } from '@tanstack/react-query';
import { Button, Group, Stack, type MantineSpacing } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { errorText } from '@/lib/api/errorText';
import { useIdParam } from './employees/useIdParam';
import { editorQueryOptions } from '@/lib/api/fresh';
import { saveOverBase, type Resolution } from '@/lib/saveRoad';
import { SaveConflictDialog, type SaveConflict } from '@/lib/SaveConflictDialog';
import type { ServerState } from '@/lib/workingCopy';
import { useFormDraft, type FormDraft } from '@/lib/useFormDraft';
import { useAppSelector } from '@/store/hooks';

/** How a save ended: sent, queued for when the connection is back, or refused (already told). */
export type SaveOutcome = 'sent' | 'queued' | 'failed';

type StoredRecord = Record<string, unknown>;

export interface EntityForm<T extends FieldValues, R extends StoredRecord> {
  ready: boolean;
  id: string;
  record: UseQueryResult<R | null>;
  form: UseFormReturn<T>;
  /** The form as loaded and the record's version (`updated_at`): what the edits started from. */
  base: ServerState<T> | null;
  /** The record as the server holds it now, in the form's terms. */
  readCurrent: () => Promise<ServerState<T> | null>;
  /** The typed edits kept on the device. */
  draft: FormDraft<T>;
}

const versionOf = (r: StoredRecord) => (r.updated_at === undefined || r.updated_at === null ? null : String(r.updated_at));

/** The fields of `values` named in `changed`: the body of a partial update. */
export function onlyChanged<T extends object>(values: T, changed: readonly string[]): Partial<T> {
  return Object.fromEntries(Object.entries(values).filter(([k]) => changed.includes(k))) as Partial<T>;
}

/**
 * Reads the record the page's `id` names under `['staff', key, id]` and fills the form from it
 * whenever it arrives. `toForm` must keep its identity between renders (a module-level function).
 */
export function useEntityForm<T extends FieldValues, R extends StoredRecord>({ key, fetch, empty, toForm }: {
  key: string;
  fetch: (id: string) => Promise<R | null>;
  empty: T;
  toForm: (record: R) => T;
}): EntityForm<T, R> {
  const { ready, id } = useIdParam();
  const record = useQuery({ queryKey: ['staff', key, id], queryFn: () => fetch(id), enabled: ready && id !== '', ...editorQueryOptions });
  const form = useForm<T>({ defaultValues: empty as DefaultValues<T> });
  const server = useMemo(() => (record.data ? toForm(record.data) : null), [record.data, toForm]);
  // typed edits stay through a reload and a closed window, for this user; a new server copy merges in
  const owner = (useAppSelector((s) => s.userData) as { user_id?: unknown } | null)?.user_id;
  const draft = useFormDraft(form, owner === undefined || owner === null || !id ? null : { kind: `staff-${key}`, id: `${owner}:${id}` }, server);
  const base = useMemo(
    () => (record.data && server ? { value: draft.base && !same(draft.base, server) ? draft.base : server, version: versionOf(record.data) } : null),
    [record.data, server, draft.base],
  );
  const readCurrent = useCallback(async () => {
    const r = await fetch(id);
    return r ? { value: toForm(r), version: versionOf(r) } : null;
  }, [fetch, id, toForm]);
  return { ready, id, record, form, base, readCurrent, draft };
}

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** No id, load failure, not found, loading, else the form. */
function EditBody({ ready, id, record, back, backLabel, children }: {
  ready: boolean;
  id: string;
  record: Pick<UseQueryResult<unknown>, 'isError' | 'error' | 'data' | 'isFetched' | 'refetch'>;
  back: string;
  backLabel: string;
  children: ReactNode;
}) {
  if (ready && !id) return <EmptyState title="Nothing chosen to edit" action={<Button component={Link} href={back}>{backLabel}</Button>} />;
  if (record.isError) return <ErrorState message={errorText(record.error)} onRetry={() => void record.refetch()} retryLabel="Retry" />;
  if (!record.data) return record.isFetched ? <EmptyState title="The requested data could not be found." /> : <LoadingState />;
  return <>{children}</>;
}

export interface EntityFormPageProps<T extends FieldValues, R extends StoredRecord> {
  /** The window's title. */
  pageTitle: string;
  /** The page's heading. */
  title: string;
  entity: EntityForm<T, R>;
  /** The list page: Cancel goes there, and so does a sent save. */
  back: string;
  backLabel: string;
  submitLabel: string;
  /**
   * Sends the change and tells its outcome; only a sent one leaves the page. `values` are the
   * edits over the server's current record; `changed` the fields that differ from it, which is
   * all a partial update sends.
   */
  save: (values: T, changed: string[]) => Promise<SaveOutcome>;
  /** The record in the conflict question ("institute"). */
  thing?: string;
  width?: number;
  gap?: MantineSpacing;
  /** The fields. */
  children: ReactNode;
}

class Refused extends Error {}

export function EntityFormPage<T extends FieldValues, R extends StoredRecord>({
  pageTitle, title, entity, back, backLabel, submitLabel, save, thing = 'record', width = 560, gap = 'sm', children,
}: EntityFormPageProps<T, R>) {
  usePageTitle(pageTitle);
  const router = useRouter();
  const { ready, id, record, form, base, readCurrent, draft } = entity;
  const [conflict, setConflict] = useState<(SaveConflict & { values: T }) | null>(null);
  const [resolving, setResolving] = useState(false);

  // Over the server's current record: another's changes to other fields stay, the same field asks.
  const run = async (v: T, resolution?: Resolution) => {
    if (!base) return;
    let outcome: SaveOutcome = 'sent';
    try {
      const out = await saveOverBase<T>({
        base,
        value: v,
        readCurrent,
        resolution,
        write: async (next, changed) => {
          outcome = await save(next, changed);
          if (outcome === 'failed') throw new Refused();
        },
      });
      if (out.status === 'conflict') {
        setConflict({ changedAt: out.current.version, sections: out.sections, values: v });
        return;
      }
      setConflict(null);
      if (out.status === 'kept') {
        await record.refetch();
        draft.saved();
        return;
      }
      if (outcome === 'sent') {
        draft.discard();
        await router.push(back);
      }
    } catch (e) {
      if (!(e instanceof Refused)) throw e;
    }
  };
  const submit = form.handleSubmit((v) => run(v));
  const choose = async (choice: Resolution) => {
    if (!conflict) return;
    setResolving(true);
    try {
      await run(conflict.values, choice);
    } finally {
      setResolving(false);
    }
  };
  return (
    <>
      <PageHeader title={title} />
      <SectionCard>
        <EditBody ready={ready} id={id} record={record} back={back} backLabel={backLabel}>
          <form
            onSubmit={(e) => {
              e.preventDefault();
              void submit();
            }}
          >
            <Stack gap={gap} maw={width}>
              {children}
              <Group justify="flex-end">
                <Button variant="default" component={Link} href={back} onClick={() => draft.discard()}>
                  Cancel
                </Button>
                <Button type="submit" loading={form.formState.isSubmitting}>
                  {submitLabel}
                </Button>
              </Group>
            </Stack>
          </form>
        </EditBody>
      </SectionCard>
      <SaveConflictDialog conflict={conflict} thing={thing} onChoose={(c) => void choose(c)} onClose={() => setConflict(null)} busy={resolving} />
    </>
  );
}

/**
 * The form of an add dialog: closing empties it; a sent or queued save closes it and tells the
 * list to reload.
 */
export function useAddForm<T extends FieldValues>(empty: T, onClose: () => void, onAdded: () => void) {
  const form = useForm<T>({ defaultValues: empty as DefaultValues<T> });
  const close = () => {
    form.reset(empty);
    onClose();
  };
  const finish = (out: SaveOutcome) => {
    if (out === 'failed') return;
    close();
    onAdded();
  };
  return { form, close, finish };
}
