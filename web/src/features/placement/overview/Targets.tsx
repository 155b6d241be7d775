// "Your targets": the pinned company, role and exam, chosen in a dialog; a demo account cannot set them.
import { useState } from 'react';
import { Button, Group, Stack, Text } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useToast } from '@/components/Toast';
import { Dialog, ErrorState, SectionCard, SelectField, SkeletonLines } from '@/ui';
import { currentUserId } from '@/lib/auth/currentUser';
import { kinds, type Kind } from '@/features/placement/catalogue';
import { isGone, kindWords, unavailableText } from '@/features/placement/overview/figures';
import { useTargetChoices } from '@/features/placement/overview/queries';
import { placementKeys, putTarget, type Targets as TargetSet } from '@/features/placement/queries';
import { text } from '@/features/placement/records';

const kindName = (k: Kind) => kindWords[k].toLowerCase();


function TargetSelect({ kind, value, name, busy, onPick, opened }: { kind: Kind; value: string | null; name: string; busy: boolean; onPick: (id: string | null, name: string) => void; opened: boolean }) {
  const choices = useTargetChoices(kind, opened);
  const data = (choices.data ?? []).map((e) => ({ value: String(e.com_id), label: text(e.com_name) }));
  if (value && !data.some((d) => d.value === value)) data.unshift({ value, label: name || value });
  return (
    <SelectField
      label={`Target ${kindName(kind)}`}
      placeholder={choices.isLoading ? 'Loading…' : `Choose a ${kindName(kind)}`}
      data={data}
      value={value}
      searchable
      clearable
      allowDeselect
      disabled={busy}
      error={choices.isError ? `Couldn't load the ${kindName(kind)} list.` : undefined}
      onChange={(v) => onPick(v, data.find((d) => d.value === v)?.label ?? '')}
    />
  );
}

export function Targets({ targets, demo }: { targets: { data?: TargetSet; isLoading: boolean; isError: boolean; refetch: () => unknown }; demo: boolean }) {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState<Kind | null>(null);
  const { showToast } = useToast();
  const queryClient = useQueryClient();
  const userId = currentUserId();

  const pick = async (kind: Kind, id: string | null, name: string) => {
    if (demo) return;
    setBusy(kind);
    try {
      await putTarget(kind, id);
      await queryClient.invalidateQueries(placementKeys.targets(userId));
      showToast('success', id ? `Target ${kindName(kind)} set: ${name}. Suggestions updated.` : `Target ${kindName(kind)} cleared.`);
    } catch {
      showToast('error', `Couldn't save your target ${kindName(kind)}. Please try again.`);
    } finally {
      setBusy(null);
    }
  };

  const t = targets.data;
  const pinned = t ? kinds.filter((k) => t[k]) : [];
  const gone = unavailableText(pinned.filter((k) => isGone(t?.[k])));
  return (
    <SectionCard
      title="Your targets"
      className="overview-targets"
      actions={
        demo ? null : (
          <Button size="xs" variant="light" onClick={() => setOpen(true)}>
            Choose your targets
          </Button>
        )
      }
    >
      {targets.isError ? (
        <ErrorState title="Couldn't load your targets" onRetry={() => void targets.refetch()} />
      ) : targets.isLoading ? (
        <SkeletonLines lines={2} />
      ) : pinned.length ? (
        <Stack gap={4}>
          {gone ? (
            <Text size="sm" c="red" role="status">
              {gone}
            </Text>
          ) : null}
          {pinned.map((k) => (
            <Group key={k} gap="xs">
              <Text size="sm" c="dimmed" w={70}>
                {kindWords[k]}
              </Text>
              <Text size="sm" fw={600}>
                {text(t?.[k]?.com_name)}
              </Text>
            </Group>
          ))}
        </Stack>
      ) : (
        <Text size="sm" c="dimmed">
          {demo ? 'Targets cannot be set on a demo account.' : 'Pin a company, role or exam and your suggestions aim at it.'}
        </Text>
      )}
      <Dialog opened={open} onClose={() => setOpen(false)} title="Choose your targets" actions={<Button onClick={() => setOpen(false)}>Done</Button>}>
        {kinds.map((k) => (
          <TargetSelect
            key={k}
            kind={k}
            opened={open}
            value={t?.[k] ? String(t[k]?.com_id) : null}
            name={text(t?.[k]?.com_name)}
            busy={busy !== null}
            onPick={(id, name) => void pick(k, id, name)}
          />
        ))}
      </Dialog>
    </SectionCard>
  );
}
