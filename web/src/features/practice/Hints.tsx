// Hints open one by one as failed attempts add up: the "Hints" tab of the statement and the
// ladder below the editor.
import { Badge, Group, Stack, Text, Title } from '@mantine/core';
import { SectionCard } from '@/ui';
import { IconLock, iconSize } from '@/ui/icons';
import { hintIsOpen, openHintCount, unlocksAfterText, type Hint } from '@/features/practice';
import { counted } from '@/lib/counted';

export const hintsTabLabel = (hints: readonly Hint[], failed: number) =>
  hints.length ? `Hints ${openHintCount(hints, failed)}/${hints.length}` : 'Hints';

export function HintsTab({ hints, failed }: { hints: readonly Hint[]; failed: number }) {
  if (!hints.length) return <Text c="dimmed">No hints for this problem</Text>;
  return (
    <Stack gap="sm" className="problem-hints">
      <Text size="sm" c="dimmed">{`${openHintCount(hints, failed)} of ${hints.length} hints unlocked. Review hints step by step.`}</Text>
      {hints.map((h) => {
        const open = hintIsOpen(h, failed);
        return (
          <SectionCard
            key={h.hint_no}
            title={
              <span>
                {`Hint ${h.hint_no}`}
                {open ? ' · Unlocked' : ''}
              </span>
            }
            actions={open ? null : <Badge variant="light" color="gray" leftSection={<IconLock size={iconSize.inline} />}>Locked</Badge>}
          >
            {open ? (
              <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
                {h.hint}
              </Text>
            ) : (
              <Text size="sm" c="dimmed">
                {unlocksAfterText(h, failed)}
              </Text>
            )}
          </SectionCard>
        );
      })}
    </Stack>
  );
}

function Rung({ title, children, open }: { title: string; children: React.ReactNode; open: boolean }) {
  return (
    <li className="hint-rung" data-open={open || undefined}>
      <Text size="sm" fw={600}>
        {title}
      </Text>
      {children}
    </li>
  );
}

export function HintLadder({ hints, failed }: { hints: readonly Hint[]; failed: number }) {
  return (
    <SectionCard className="hint-ladder">
      <Title order={2} fz="md">
        Help, one step at a time
      </Title>
      <Text size="sm" c="dimmed" mb="sm">
        Hints never cost you a clean solve. Each failed submit opens the next step.
      </Text>
      <Stack component="ol" gap="sm" m={0} ps={20} aria-label="Help, one step at a time">
        {hints.map((h) => {
          const open = hintIsOpen(h, failed);
          return (
            <Rung key={h.hint_no} title={`Hint ${h.hint_no}${open ? ' · opened' : ''}`} open={open}>
              <Text size="sm" c={open ? undefined : 'dimmed'} style={{ whiteSpace: 'pre-wrap' }}>
                {open ? h.hint : `Opens after ${counted(h.hint_no, 'failed attempt')}`}
              </Text>
            </Rung>
          );
        })}
      </Stack>
      {/* Not numbered hints: their own unnumbered list after the ladder. */}
      <Stack component="ul" gap="sm" mt="sm" mb={0} ps={20} style={{ listStyleType: 'none' }} aria-label="More help">
        {['Approach', 'Reference code'].map((t) => (
          <Rung key={t} title={t} open={false}>
            <Group gap={4}>
              <Text size="sm" c="dimmed">
                Not available for this problem yet
              </Text>
            </Group>
          </Rung>
        ))}
      </Stack>
    </SectionCard>
  );
}
