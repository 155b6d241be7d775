// Linking the résumé to a catalogue entry: the learner's targets and the entries they practised.
import { useMemo } from 'react';
import { useFormContext, useWatch } from 'react-hook-form';
import { Text } from '@mantine/core';
import { SelectField } from '@/ui';
import { useTargets, useTriedTopics } from '@/features/placement/queries';
import { text } from '@/features/placement/records';
import type { LinkedEntry, Resume } from '@/features/resume';

export function entryChoices(targets: Record<string, { com_id: unknown; com_name?: unknown } | null> | undefined, topics: { company_id: unknown; company_name: unknown }[] | undefined): LinkedEntry[] {
  const seen = new Map<string, LinkedEntry>();
  for (const t of Object.values(targets ?? {})) if (t && text(t.com_id)) seen.set(text(t.com_id), { id: text(t.com_id), name: text(t.com_name) || text(t.com_id) });
  for (const t of topics ?? []) if (text(t.company_id) && !seen.has(text(t.company_id))) seen.set(text(t.company_id), { id: text(t.company_id), name: text(t.company_name) || text(t.company_id) });
  return [...seen.values()];
}

export function EntryLink() {
  const { control, setValue } = useFormContext<Resume>();
  const entry = useWatch({ control, name: 'settings.entry' });
  const targets = useTargets();
  const topics = useTriedTopics();
  const choices = useMemo(() => entryChoices(targets.data, topics.data), [targets.data, topics.data]);
  const loading = targets.isLoading || topics.isLoading;
  const failed = !loading && targets.isError && topics.isError;
  const data = choices.filter((c) => String(c.id) !== String(entry?.id ?? '')).map((c) => ({ value: String(c.id), label: c.name }));
  return (
    <>
      <SelectField
        label={entry ? 'Made for another company, role or exam' : 'Made for a company, role or exam'}
        placeholder={loading ? 'Loading…' : data.length ? 'Choose one' : 'None to choose yet'}
        data={data}
        value={null}
        disabled={loading || !data.length}
        searchable
        onChange={(v) => {
          const picked = choices.find((c) => String(c.id) === v);
          if (picked) setValue('settings.entry', picked, { shouldDirty: true });
        }}
      />
      {failed ? (
        <Text size="xs" c="dimmed" role="alert">
          Couldn&apos;t load your companies, roles and exams. Check your connection.
        </Text>
      ) : !loading && !choices.length ? (
        <Text size="xs" c="dimmed">
          Set a target or take a preparation test in Placement Prep, and it shows here.
        </Text>
      ) : null}
    </>
  );
}
