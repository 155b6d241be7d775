import { useEffect, useMemo, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Button, Checkbox, Group, Stack, Text } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, SectionCard, SelectField, StatusBadge, usePageTitle } from '@/ui';
import { IconDeviceFloppy } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { fetchAllTemplates, fetchEntry, fetchEntryChoices, fetchEntryTemplates, fetchTemplateCounts, saveEntryTemplates, type StaffEntry } from '@/features/staff/placement-content/catalogue';

export const hiddenTemplateText = "Hidden in Resume Templates, so students don't see it";

export default function ResumeTemplatesPage() {
  usePageTitle('Resume Templates');
  const router = useRouter();
  const { showToast } = useToast();
  const queryClient = useQueryClient();
  const raw = router.query.id;
  const fromAddress = ((Array.isArray(raw) ? raw[0] : raw) ?? '').trim();
  const [entryId, setEntryId] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [ticked, setTicked] = useState<string[] | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (router.isReady && fromAddress && entryId === null) setEntryId(fromAddress);
  }, [router.isReady, fromAddress, entryId]);
  const choices = useQuery({ queryKey: ['staff', 'company', 'entry-choices', search], queryFn: () => fetchEntryChoices(search) });
  const chosen = useQuery({ queryKey: ['staff', 'company', 'entry', entryId], queryFn: () => fetchEntry(entryId ?? ''), enabled: Boolean(entryId) });
  const templates = useQuery({ queryKey: ['staff', 'company', 'all-templates'], queryFn: fetchAllTemplates });
  const current = useQuery({ queryKey: ['staff', 'company', 'entry-templates', entryId], queryFn: () => fetchEntryTemplates(entryId ?? ''), enabled: Boolean(entryId) });
  const options: StaffEntry[] = useMemo(() => {
    const list = [...(choices.data ?? [])];
    if (chosen.data && !list.some((e) => e.id === chosen.data?.id)) list.unshift(chosen.data);
    return list;
  }, [choices.data, chosen.data]);
  const counts = useQuery({ queryKey: ['staff', 'company', 'template-counts', options.map((o) => o.id)], queryFn: () => fetchTemplateCounts(options.map((o) => o.id)), enabled: options.length > 0 });
  useEffect(() => setTicked(null), [entryId]);
  const picked = ticked ?? current.data ?? [];
  const entryName = options.find((e) => e.id === entryId)?.name ?? chosen.data?.name ?? '';

  const save = async () => {
    if (!entryId) return;
    setBusy(true);
    try {
      const out = await sendWrite(() => saveEntryTemplates(entryId, picked));
      showToast(out.status === 'sent' ? 'success' : 'warning', out.status === 'queued' ? waitingText : `Templates saved for ${entryName}`);
      void queryClient.invalidateQueries({ queryKey: ['staff', 'company', 'entry-templates', entryId] });
      void queryClient.invalidateQueries({ queryKey: ['staff', 'company', 'template-counts'] });
    } catch (e) {
      showToast('error', rowActionError(e));
    } finally {
      setBusy(false);
    }
  };

  const label = (e: StaffEntry) => {
    const n = counts.data?.get(e.id);
    return n === undefined ? e.name : `${e.name} (${n})`;
  };
  return (
    <>
      <PageHeader title="Resume Templates" description="Pick the templates students see on each company, role and exam page. Design templates in Resume Templates." />
      <Stack gap="md">
        <SectionCard>
          <SelectField
            label="Company, role or exam"
            placeholder="Choose an entry"
            searchable
            searchValue={search}
            onSearchChange={setSearch}
            data={options.map((e) => ({ value: e.id, label: label(e) }))}
            value={entryId}
            onChange={setEntryId}
            nothingFoundMessage="No entries found"
            w={360}
          />
        </SectionCard>
        {entryId ? (
          <SectionCard
            title="Choose templates"
            actions={
              <Button leftSection={<IconDeviceFloppy size={16} />} loading={busy} disabled={current.isLoading || current.isError} onClick={() => void save()}>
                Save
              </Button>
            }
          >
            {templates.isLoading || current.isLoading ? (
              <LoadingState label="Loading templates" />
            ) : templates.isError || current.isError ? (
              <ErrorState message={errorText(templates.error ?? current.error)} onRetry={() => {
                void templates.refetch();
                void current.refetch();
              }} />
            ) : (templates.data ?? []).length === 0 ? (
              <EmptyState title="No templates yet" message="Design templates in Resume Templates first." />
            ) : (
              <Stack gap="xs">
                {(templates.data ?? []).map((t) => (
                  <Group key={t.id} gap="xs">
                    <Checkbox
                      label={t.name}
                      checked={picked.includes(t.id)}
                      onChange={(e) => {
                        const on = e.currentTarget.checked;
                        setTicked(on ? [...picked, t.id] : picked.filter((x) => x !== t.id));
                      }}
                    />
                    {t.hidden ? (
                      <StatusBadge tone="warning">
                        <Text span size="xs">{hiddenTemplateText}</Text>
                      </StatusBadge>
                    ) : null}
                  </Group>
                ))}
              </Stack>
            )}
          </SectionCard>
        ) : null}
      </Stack>
    </>
  );
}
