// "CREATE HACKATHON" / "EDIT HACKATHON" (query `hackathonId`): the contest's fields and its
// problems picked from the bank, in contest order.
import { useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ActionIcon, Button, Grid, Group, Paper, Stack, Text } from '@mantine/core';
import { ErrorState, LoadingState, NumberField, PageHeader, SectionCard, SelectField, TextareaField, TextField, usePageTitle } from '@/ui';
import { IconPlus, IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { fetchHackathon } from '@/features/hackathons';
import { queryText } from '@/features/hackathons/links';
import { picksInstitute } from '@/features/practice/ProblemListPage';
import { useInstituteOptions, useStaffUser } from '../organisation/common';
import { BankPickerDialog } from './BankPickerDialog';
import { createHackathon, fieldsOf, hackathonFieldsError, updateHackathon, type HackathonFields } from './hackathonsApi';

const empty: HackathonFields = { school: null, name: '', description: '', start: '', end: '', allowedTime: '', allowedCount: '', problems: [] };

function HackathonForm({ id, start }: { id: string; start: HackathonFields }) {
  const router = useRouter();
  const role = Number(useStaffUser().role_id) || 0;
  const schools = useInstituteOptions(picksInstitute(role));
  const { showToast } = useToast();
  const qc = useQueryClient();
  const [f, setF] = useState(start);
  const [picking, setPicking] = useState(false);
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<HackathonFields>) => setF((v) => ({ ...v, ...patch }));
  const save = async () => {
    const fault = hackathonFieldsError(f);
    if (fault) return showToast('error', fault);
    setBusy(true);
    try {
      if (id) await updateHackathon(id, f);
      else await createHackathon(f);
      showToast('success', id ? 'Hackathon updated successfully' : 'Hackathon created successfully');
      void qc.invalidateQueries(['hackathons']);
      void router.push('/panel/hackathon');
    } catch (e) {
      showToast('error', errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const present = new Set(f.problems.map((p) => String(p.id)));
  return (
    <section className="create-hackathon">
      <PageHeader
        title={id ? 'EDIT HACKATHON' : 'CREATE HACKATHON'}
        actions={
          <Group gap="xs">
            <Button variant="default" onClick={() => void router.push('/panel/hackathon')}>
              Cancel
            </Button>
            <Button onClick={() => void save()} loading={busy}>
              {id ? 'Update Hackathon' : 'Create Hackathon'}
            </Button>
          </Group>
        }
      />
      <Stack gap="md">
        <SectionCard>
          <Grid>
            {picksInstitute(role) ? (
              <Grid.Col span={{ base: 12, md: 6 }}>
                <SelectField label="Institute" data={schools.data ?? []} value={f.school} onChange={(v) => set({ school: v })} clearable placeholder="Your institute" />
              </Grid.Col>
            ) : null}
            <Grid.Col span={12}>
              <TextField label="Name" required value={f.name} onChange={(e) => set({ name: e.currentTarget.value })} />
            </Grid.Col>
            <Grid.Col span={12}>
              <TextareaField label="Description" required autosize minRows={3} value={f.description} onChange={(e) => set({ description: e.currentTarget.value })} />
            </Grid.Col>
            <Grid.Col span={{ base: 12, sm: 6 }}>
              <TextField label="Start" type="datetime-local" value={f.start} onChange={(e) => set({ start: e.currentTarget.value })} description="Leave start and end empty for a contest that is always open." />
            </Grid.Col>
            <Grid.Col span={{ base: 12, sm: 6 }}>
              <TextField label="End" type="datetime-local" value={f.end} onChange={(e) => set({ end: e.currentTarget.value })} />
            </Grid.Col>
            <Grid.Col span={{ base: 12, sm: 6 }}>
              <NumberField label="Allowed Time" description="Minutes" required min={1} allowDecimal={false} value={f.allowedTime} onChange={(v) => set({ allowedTime: v === '' ? '' : Number(v) })} />
            </Grid.Col>
            <Grid.Col span={{ base: 12, sm: 6 }}>
              <NumberField label="Allowed Count" required min={1} allowDecimal={false} value={f.allowedCount} onChange={(v) => set({ allowedCount: v === '' ? '' : Number(v) })} />
            </Grid.Col>
          </Grid>
        </SectionCard>
        <SectionCard
          title={`Problems (${f.problems.length})`}
          actions={
            <Button size="xs" variant="light" leftSection={<IconPlus size={iconSize.inline} />} onClick={() => setPicking(true)}>
              Click to Add Problem
            </Button>
          }
        >
          {f.problems.length ? (
            <Stack gap={6}>
              {f.problems.map((p, i) => (
                <Paper key={String(p.id)} withBorder p="xs">
                  <Group justify="space-between" wrap="nowrap">
                    <Text size="sm">{`${i + 1}. ${p.name}`}</Text>
                    <ActionIcon variant="subtle" color="red" aria-label={`Remove ${p.name}`} onClick={() => set({ problems: f.problems.filter((x) => x !== p) })}>
                      <IconTrash size={iconSize.inline} />
                    </ActionIcon>
                  </Group>
                </Paper>
              ))}
            </Stack>
          ) : (
            <Text size="sm" c="dimmed">No problems yet.</Text>
          )}
        </SectionCard>
      </Stack>
      <BankPickerDialog
        opened={picking}
        title="Add problems"
        present={present}
        presentMark=" Added"
        onClose={() => setPicking(false)}
        onSubmit={async (picked) => set({ problems: [...f.problems, ...picked.filter((q) => !present.has(String(q.id))).map((q) => ({ id: q.id, name: q.name }))] })}
      />
    </section>
  );
}

export function CreateHackathonPage() {
  const router = useRouter();
  const id = queryText(router.query.hackathonId);
  usePageTitle(id ? 'Edit Hackathon' : 'Create Hackathon');
  const stored = useQuery({ queryKey: ['hackathons', 'one', id], queryFn: () => fetchHackathon(id), enabled: router.isReady && Boolean(id), retry: false });
  if (!router.isReady || (id && stored.isLoading)) return <LoadingState label="Loading hackathon…" />;
  if (id && (stored.isError || !stored.data)) return <ErrorState message={stored.isError ? errorText(stored.error) : 'Hackathon not found'} onRetry={() => void stored.refetch()} />;
  return <HackathonForm key={id || 'new'} id={id} start={id && stored.data ? fieldsOf(stored.data) : empty} />;
}
