// One company, role or exam of the catalogue: its rounds or topics, tests taken, score and the way in.
import Link from '@/components/AppLink';
import { ActionIcon, Avatar, Button, Card, Group, Stack, Text, Tooltip } from '@mantine/core';
import { StatusBadge } from '@/ui';
import { IconBriefcase, IconBuilding, IconSchool, IconStar, iconSize } from '@/ui/icons';
import { bandOf } from '@/features/placement/bands';
import { bandLabel, entryScore, salaryText, takenText, type Entry, type EntryStats, type Kind } from '@/features/placement/catalogue';
import { detailsHref } from '@/features/placement/links';
import type { CardMeta } from '@/features/placement/queries';
import { num, text, webAddress } from '@/features/placement/records';

const kindIcons = { COMPANY: IconBuilding, ROLE: IconBriefcase, SUBJECT: IconSchool } as const;
const bandTone = { strong: 'success', okay: 'warning', weak: 'danger' } as const;

/** The entry's logo when it is a web address, else the kind's icon. */
export function EntryLogo({ entry, kind, size = 40 }: { entry: Entry; kind: Kind; size?: number }) {
  const logo = webAddress(entry.com_logo ?? entry.com_image);
  const KindIcon = kindIcons[kind];
  return (
    <Avatar src={logo} alt="" size={size} radius="md" color="blue" variant="light">
      <KindIcon size={size * 0.55} aria-hidden="true" />
    </Avatar>
  );
}

export function BookmarkButton({ name, saved, busy, onToggle }: { name: string; saved: boolean; busy: boolean; onToggle: () => void }) {
  const label = saved ? `Remove ${name} from saved` : `Save ${name}`;
  return (
    <Tooltip label={label}>
      <ActionIcon variant={saved ? 'filled' : 'subtle'} aria-label={label} aria-pressed={saved} loading={busy} onClick={onToggle} className="bookmark-button">
        <IconStar size={iconSize.inline} />
      </ActionIcon>
    </Tooltip>
  );
}

export interface EntryCardProps {
  entry: Entry;
  kind: Kind;
  typeName?: string;
  meta?: CardMeta;
  stats?: EntryStats;
  pinned: boolean;
  saved: boolean;
  savingBusy: boolean;
  onToggleSaved: () => void;
  comingSoon?: boolean;
}

export function EntryCard({ entry, kind, typeName, meta, stats, pinned, saved, savingBusy, onToggleSaved, comingSoon }: EntryCardProps) {
  const name = text(entry.com_name);
  const salary = salaryText(entry.com_min_salary, entry.com_max_salary);
  const score = entryScore(stats);
  const taken = num(stats?.user_attempted_attachments) ?? 0;
  const total = num(stats?.total_attachments) ?? 0;
  const parts = kind === 'SUBJECT' ? meta?.topics : meta?.rounds;
  return (
    <Card className="entry-card" data-entry={String(entry.com_id)} withBorder>
      <Stack gap="xs">
        <Group justify="space-between" wrap="nowrap" align="flex-start">
          <Group gap="sm" wrap="nowrap" style={{ minWidth: 0 }}>
            <EntryLogo entry={entry} kind={kind} />
            <Stack gap={0} style={{ minWidth: 0 }}>
              <Text fw={600} lineClamp={1} className="entry-name">
                {name}
              </Text>
              <Text size="xs" c="dimmed" lineClamp={1}>
                {[typeName, text(entry.com_difficulty), salary].filter(Boolean).join(' · ')}
              </Text>
            </Stack>
          </Group>
          <BookmarkButton name={name} saved={saved} busy={savingBusy} onToggle={onToggleSaved} />
        </Group>
        {pinned ? (
          <StatusBadge tone="info" leftSection={<IconStar size={12} aria-hidden="true" />}>
            For your target
          </StatusBadge>
        ) : null}
        {comingSoon ? null : (
          <>
            {parts?.length ? (
              <Text size="sm" lineClamp={2} className="entry-parts">
                {parts.join(' · ')}
              </Text>
            ) : null}
            <Group justify="space-between" gap="xs">
              <Text size="sm" c="dimmed">
                {takenText(stats)}
              </Text>
              {score === null ? (
                <StatusBadge>{bandLabel(null)}</StatusBadge>
              ) : (
                <StatusBadge tone={bandTone[bandOf(score)]}>{`${Math.round(score)}% · ${bandLabel(score)}`}</StatusBadge>
              )}
            </Group>
            <Button component={Link} href={detailsHref(entry.com_id)} variant="light" size="xs" fullWidth>
              {taken > 0 && taken < total ? 'Continue' : 'See details'}
            </Button>
          </>
        )}
      </Stack>
    </Card>
  );
}
