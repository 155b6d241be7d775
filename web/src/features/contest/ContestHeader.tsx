// The contest layout's header: home, back, the problem list, the playlist's neighbours and the
// breadcrumb on the left; the side switch, languages, timer or countdown, "Add to playlist",
// "Reset" and the contest's "Submit" on the right.
import Link from '@/components/AppLink';
import { useEffect, useState, type ReactNode } from 'react';
import { Anchor, Button, Group, Menu, Text, Tooltip, UnstyledButton } from '@mantine/core';
import { IconArrowLeft, IconChevronRight, IconHourglass, IconListCheck, IconRefresh, iconSize } from '@/ui/icons';
import type { ContestLanguage, Neighbours, PlaylistQuestion } from '@/features/practice';
import { PlaylistArrow } from '@/features/practice/ProblemHeader';

export interface Crumb {
  label: string;
  href?: string;
  /** A button that opens the problem list instead of a link. */
  onClick?: () => void;
}

export interface ContestHeaderProps {
  back: { href: string; tooltip: string } | null;
  onProblemList: () => void;
  place: Neighbours | null;
  hrefOf: (q: PlaylistQuestion) => string;
  crumbs: Crumb[];
  /** Below 1,024 px: which side shows, and the switch. */
  narrowSide: 'statement' | 'editor' | null;
  onSwitchSide: () => void;
  language: ContestLanguage;
  languages: readonly ContestLanguage[];
  onLanguage: (l: ContestLanguage) => void;
  timer: ReactNode;
  addToPlaylist: ReactNode;
  onReset: () => void;
  /** The side switch, the languages and "Reset": off while a state screen stands in for the editor. */
  editorControls: boolean;
  /** In a contest: the header "Submit" that ends it. */
  contestSubmit: { onSubmit: () => void; busy: boolean } | null;
}

/** "⌘" on Apple systems, "Ctrl" elsewhere. */
function useModKey(): string {
  const [key, setKey] = useState('Ctrl');
  useEffect(() => {
    if (/Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent)) setKey('⌘');
  }, []);
  return key;
}

export function ContestHeader(p: ContestHeaderProps) {
  const modKey = useModKey();
  return (
    <Group component="header" justify="space-between" gap="sm" wrap="wrap" px="md" py="xs" className="contest-header" style={{ borderBottom: '1px solid var(--mantine-color-gray-3)' }}>
      <Group gap="sm" wrap="wrap" style={{ minWidth: 0 }}>
        <Tooltip label="Tamsket home">
          <Anchor component={Link} href="/app">
            <img src="/assets/images/logo.svg" alt="Tamsket" width={28} height={28} />
          </Anchor>
        </Tooltip>
        {p.back ? (
          <Tooltip label={p.back.tooltip}>
            <Button component={Link} href={p.back.href} variant="subtle" size="xs" leftSection={<IconArrowLeft size={iconSize.inline} />}>
              Back
            </Button>
          </Tooltip>
        ) : null}
        <Button variant="default" size="xs" leftSection={<IconListCheck size={iconSize.inline} />} onClick={p.onProblemList}>
          Problem List
        </Button>
        {p.place ? (
          <Group gap={4} wrap="nowrap" aria-label="Playlist position">
            <PlaylistArrow dir="Previous" to={p.place.previous} hrefOf={p.hrefOf} />
            <Text size="sm" c="dimmed">{`${p.place.position} / ${p.place.count}`}</Text>
            <PlaylistArrow dir="Next" to={p.place.next} hrefOf={p.hrefOf} />
          </Group>
        ) : null}
        <Group component="nav" aria-label="Breadcrumb" gap={4} wrap="nowrap" style={{ minWidth: 0 }}>
          {p.crumbs.map((c, i) => (
            <Group key={i} gap={4} wrap="nowrap" style={{ minWidth: 0 }}>
              {i > 0 ? <IconChevronRight size={iconSize.inline} aria-hidden /> : null}
              {c.href ? (
                <Anchor component={Link} href={c.href} size="sm">
                  {c.label}
                </Anchor>
              ) : c.onClick ? (
                <UnstyledButton onClick={c.onClick} fz="sm">
                  {c.label}
                </UnstyledButton>
              ) : (
                <Text size="sm" fw={600} truncate>
                  {c.label}
                </Text>
              )}
            </Group>
          ))}
        </Group>
      </Group>
      <Group gap="xs" wrap="nowrap">
        {p.narrowSide && p.editorControls ? (
          <Button size="xs" variant="light" onClick={p.onSwitchSide}>
            {p.narrowSide === 'statement' ? 'Editor' : 'Problem'}
          </Button>
        ) : null}
        {p.editorControls ? (
          <Menu position="bottom-end" withinPortal>
            <Menu.Target>
              <Button variant="default" size="xs" aria-label={`Language: ${p.language.language.label}`}>
                {/* the short tag repeats the language's name: drawn, not read */}
                <Text span fw={700} size="xs" me={6} className="language-tag" data-tag={p.language.tag} />
                {p.language.language.label}
              </Button>
            </Menu.Target>
            <Menu.Dropdown>
              {p.languages.map((l, i) => (
                <Menu.Item key={l.language.name} onClick={() => p.onLanguage(l)} leftSection={<Text span fw={700} size="xs">{l.tag}</Text>} rightSection={<Text size="xs" c="dimmed">{`${modKey} ${i + 1}`}</Text>}>
                  {l.language.label}
                </Menu.Item>
              ))}
            </Menu.Dropdown>
          </Menu>
        ) : null}
        {p.timer}
        {p.addToPlaylist}
        {p.editorControls ? (
          <Tooltip label="Restore the starter code">
            <Button variant="default" size="xs" leftSection={<IconRefresh size={iconSize.inline} />} onClick={p.onReset}>
              Reset
            </Button>
          </Tooltip>
        ) : null}
        {p.contestSubmit ? (
          <Button size="xs" color="green" loading={p.contestSubmit.busy} disabled={p.contestSubmit.busy} onClick={p.contestSubmit.onSubmit}>
            Submit
          </Button>
        ) : null}
      </Group>
    </Group>
  );
}

/** The contest countdown, "{hh}H:{mm}M:{ss}S". */
export function Countdown({ text }: { text: string }) {
  return (
    <Group gap={4} wrap="nowrap" className="contest-countdown" aria-label="Time left" role="timer">
      <IconHourglass size={iconSize.inline} aria-hidden />
      <Text size="sm" fw={700} style={{ fontVariantNumeric: 'tabular-nums' }}>
        {text}
      </Text>
    </Group>
  );
}
