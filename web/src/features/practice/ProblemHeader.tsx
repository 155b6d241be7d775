// The practice page's header: back target, position in the playlist, name, difficulty, expected
// time and the language menu.
import Link from '@/components/AppLink';
import { ActionIcon, Button, Group, Menu, Text, Title } from '@mantine/core';
import { StatusBadge, type Tone } from '@/ui';
import { IconArrowLeft, IconChevronLeft, IconChevronRight, iconSize } from '@/ui/icons';
import { difficultyOf, type LoadedProblem, type Neighbours, type PlaylistQuestion, type ProblemLanguage } from '@/features/practice';

const difficultyBadge: Record<string, { label: string; tone: Tone }> = {
  EASY: { label: 'Easy', tone: 'success' },
  MEDIUM: { label: 'Medium', tone: 'warning' },
  HARD: { label: 'Hard', tone: 'danger' },
};

export interface Back {
  label: string;
  href: string;
}

export interface ProblemHeaderProps {
  problem: LoadedProblem | null;
  back: Back;
  place: Neighbours | null;
  hrefOf: (q: PlaylistQuestion) => string;
  language: ProblemLanguage;
  languages: readonly ProblemLanguage[];
  onLanguage: (l: ProblemLanguage) => void;
  modKey: string;
  /** The attempt timer, beside the language menu. */
  timer?: React.ReactNode;
  /** Staff: "Add to playlist", before the name. */
  addToPlaylist?: React.ReactNode;
}

/** A playlist neighbour; inert at the ends. The contest layout's header uses it too. */
export function PlaylistArrow({ dir, to, hrefOf }: { dir: 'Previous' | 'Next'; to: PlaylistQuestion | null; hrefOf: (q: PlaylistQuestion) => string }) {
  const icon = dir === 'Previous' ? <IconChevronLeft size={iconSize.nav} /> : <IconChevronRight size={iconSize.nav} />;
  if (!to) {
    return (
      <ActionIcon variant="subtle" color="gray" disabled aria-label={dir}>
        {icon}
      </ActionIcon>
    );
  }
  const label = `${dir}: ${to.name}`;
  return (
    <ActionIcon component={Link} href={hrefOf(to)} variant="subtle" color="gray" title={label} aria-label={label}>
      {icon}
    </ActionIcon>
  );
}

export function ProblemHeader({ problem, back, place, hrefOf, language, languages, onLanguage, modKey, timer, addToPlaylist }: ProblemHeaderProps) {
  const q = problem?.question;
  const d = difficultyBadge[difficultyOf(q)];
  const expected = Number(q?.expected_time);
  return (
    <Group component="header" justify="space-between" gap="sm" wrap="wrap" mb="md" className="problem-header">
      <Group gap="sm" wrap="wrap" style={{ minWidth: 0 }}>
        <Button component={Link} href={back.href} variant="subtle" size="xs" leftSection={<IconArrowLeft size={iconSize.inline} />}>
          {back.label}
        </Button>
        {place ? (
          <Group gap={4} wrap="nowrap" aria-label="Playlist position">
            <PlaylistArrow dir="Previous" to={place.previous} hrefOf={hrefOf} />
            <Text size="sm" c="dimmed">{`${place.position} / ${place.count}`}</Text>
            <PlaylistArrow dir="Next" to={place.next} hrefOf={hrefOf} />
          </Group>
        ) : null}
        {addToPlaylist}
        <Title order={1} fz="h3" style={{ minWidth: 0 }}>
          {q?.name ?? 'Loading problem...'}
        </Title>
        {q ? <StatusBadge tone={d.tone}>{d.label}</StatusBadge> : null}
        {q && Number.isFinite(expected) && expected > 0 ? (
          <Text size="sm" c="dimmed">{`Expected ${expected} min`}</Text>
        ) : null}
      </Group>
      <Group gap="xs" wrap="nowrap">
        {timer}
        <Menu position="bottom-end" withinPortal>
          <Menu.Target>
            <Button variant="default" size="xs" aria-label={`Language: ${language.label}`}>{`${language.label} ▾`}</Button>
          </Menu.Target>
          <Menu.Dropdown>
            {languages.map((l, i) => (
              <Menu.Item key={l.name} onClick={() => onLanguage(l)} rightSection={<Text size="xs" c="dimmed">{`${modKey}+${i + 1}`}</Text>}>
                {l.label}
              </Menu.Item>
            ))}
          </Menu.Dropdown>
        </Menu>
      </Group>
    </Group>
  );
}
