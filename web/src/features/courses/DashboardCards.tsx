// The cards of the learner dashboard.
import Link from '@/components/AppLink';
import { Anchor, Box, Button, Group, RingProgress, SimpleGrid, Stack, Text, ThemeIcon, Title, UnstyledButton } from '@mantine/core';
import { EmptyState, ErrorState, ProgressBar, SectionCard, SkeletonLines, StatusBadge } from '@/ui';
import { IconArrowRight, IconBook, IconClock, IconCode, IconFileCv, IconFlame, IconRobot, IconTrophy, iconSize } from '@/ui/icons';
import { bandColours, bandTones } from '@/features/placement/bands';
import type { ReadinessResult } from '@/features/placement/useReadiness';
import {
  lessonsText, moreTopicsText, quickActions, streakText, type ContinueCard as ContinueCardData, type StreakDay,
  type TopicsCard as TopicsCardData,
} from './dashboard';

export function StreakCard({
  name, current, best, week, failed, onRetry,
}: {
  name: string;
  current: number;
  best: number;
  week: StreakDay[] | null;
  failed: boolean;
  onRetry: () => void;
}) {
  return (
    <SectionCard className="streak-card">
      <Stack gap="sm">
        <Title order={2} fz="xl">{`Hi ${name}!`}</Title>
        {failed ? (
          <ErrorState title="Couldn't load your streak." onRetry={onRetry} />
        ) : (
          <>
            <Group gap="xs">
              <ThemeIcon variant="light" color="orange" radius="xl" aria-hidden="true">
                <IconFlame size={iconSize.inline} />
              </ThemeIcon>
              <Text fw={600}>{streakText(current)}</Text>
              {best > 0 ? <Text size="sm" c="dimmed">{`Best: ${best} days`}</Text> : null}
            </Group>
            {week ? (
              <Group gap={6} wrap="wrap" role="list" aria-label="This week" className="streak-week">
                {week.map((d) => (
                  <Stack
                    key={d.label}
                    role="listitem"
                    gap={2}
                    align="center"
                    className="streak-day"
                    data-state={d.state}
                    data-today={d.today ? 'true' : undefined}
                    aria-current={d.today ? 'date' : undefined}
                    py={6}
                    px={8}
                    style={{
                      borderRadius: 'var(--mantine-radius-md)',
                      border: `2px solid ${d.today ? 'var(--mantine-color-blue-filled)' : 'transparent'}`,
                      background: d.state === 'active' ? 'var(--mantine-color-orange-light)' : undefined,
                    }}
                  >
                    <Text size="xs" c="dimmed">{d.label}</Text>
                    <Text size="sm" fw={d.state === 'active' ? 700 : 400} c={d.state === 'upcoming' ? 'dimmed' : undefined}>{d.date}</Text>
                  </Stack>
                ))}
              </Group>
            ) : (
              <SkeletonLines lines={1} />
            )}
          </>
        )}
      </Stack>
    </SectionCard>
  );
}

export function ContinueCard({ card, loading, subjectName }: { card: ContinueCardData | null; loading: boolean; subjectName?: string }) {
  if (loading) {
    return (
      <SectionCard title="Today's task">
        <SkeletonLines lines={3} />
      </SectionCard>
    );
  }
  if (!card) {
    return (
      <SectionCard className="continue-card">
        <EmptyState
          icon={<IconBook size={iconSize.state} stroke={1.5} />}
          title="Pick a course to start learning"
          message="Browse the catalogue and resume any time."
          action={
            <Button component={Link} href="/app/my_courses" variant="light">
              Explore courses
            </Button>
          }
        />
      </SectionCard>
    );
  }
  return (
    // the title is the link, named by its own words; it spreads over the whole card
    <SectionCard className="continue-card">
      <Box className="stretched-link-box">
        <Stack gap="xs">
          <Group justify="space-between">
            <Text size="sm" fw={600} c="blue">Today&apos;s task</Text>
            <Group gap={4}>
              <IconClock size={iconSize.inline} aria-hidden="true" />
              <Text size="sm" c="dimmed">{`~${card.minutes} min`}</Text>
            </Group>
          </Group>
          <Title order={3} fz="lg">
            <Anchor component={Link} href={card.href} className="continue-link stretched-link" c="inherit" underline="never">
              {`Continue ${card.sectionTitle}`}
            </Anchor>
          </Title>
          <Text size="sm" c="dimmed">{card.courseTitle}</Text>
          <Text size="sm">{`${card.lessonsInTopic} in topic`}</Text>
          <ProgressBar value={card.progress} label={subjectName || 'Subject progress'} />
          <Group justify="flex-end">
            <Text size="sm" c="blue" component="span">
              Continue <IconArrowRight size={iconSize.inline} aria-hidden="true" style={{ verticalAlign: 'middle' }} />
            </Text>
          </Group>
        </Stack>
      </Box>
    </SectionCard>
  );
}


/** The widget's "Last attempt": its text, or null while it loads; a failed widget says so with a retry. */
export interface LastAttempt {
  text: string | null;
  failed: boolean;
  retry: () => void;
}

export function ReadinessGauge({ result, lastAttempt }: { result: ReadinessResult; lastAttempt: LastAttempt }) {
  const { state, readiness: r, retry } = result;
  return (
    <SectionCard title="Placement readiness" className="readiness-card" actions={<Anchor component={Link} href="/app/placement_preparation/dashboard" size="sm">Details</Anchor>}>
      {state === 'error' ? (
        <ErrorState title="Couldn't load your readiness." onRetry={retry} retryLabel="Try again" />
      ) : state === 'loading' ? (
        <SkeletonLines lines={4} />
      ) : (
        <Group align="center" wrap="wrap" gap="lg">
          <RingProgress
            size={120}
            thickness={12}
            roundCaps
            aria-label="Readiness score"
            sections={[{ value: r.started ? r.score : 0, color: r.band ? bandColours[r.band] : 'blue' }]}
            label={
              <Text ta="center" fw={700} size="lg" className="readiness-score">
                {r.started ? `${r.score} / 100` : r.display}
              </Text>
            }
          />
          <Stack gap={6}>
            <Box className="readiness-band">
              <StatusBadge tone={r.band ? bandTones[r.band] : 'neutral'}>{r.label}</StatusBadge>
            </Box>
            <Text size="sm" c="dimmed">
              Last attempt:{' '}
              <span className="readiness-last">{lastAttempt.failed ? "Couldn't load" : (lastAttempt.text ?? 'Loading…')}</span>
              {lastAttempt.failed ? (
                <>
                  {' '}
                  <Anchor component="button" type="button" size="sm" onClick={lastAttempt.retry} aria-label="Try loading the last attempt again">
                    Try again
                  </Anchor>
                </>
              ) : null}
            </Text>
            <Button component={Link} href="/app/placement_preparation" size="sm">
              {r.started ? 'Start mock test' : 'Take your first mock test'}
            </Button>
          </Stack>
        </Group>
      )}
    </SectionCard>
  );
}

export function TopicsCard({ card, loading }: { card: TopicsCardData | null; loading: boolean }) {
  return (
    <SectionCard title="Topics" className="topics-card">
      {loading ? (
        <SkeletonLines lines={3} />
      ) : !card ? (
        <EmptyState title="No topics yet" message="Browse the catalogue and enrol to see lesson topics here." />
      ) : (
        <Stack gap="xs">
          {card.topics.map((t) => {
            const row = (
              <Group justify="space-between" wrap="nowrap">
                <Stack gap={0}>
                  <Text fw={500}>{t.title}</Text>
                  <Text size="sm" c="dimmed">{`${lessonsText(t.lessons)} · ~${t.minutes} min`}</Text>
                </Stack>
                {t.current ? <StatusBadge tone="info">Current</StatusBadge> : null}
              </Group>
            );
            return t.current ? (
              <Box key={t.id} className="topic-row" data-current="true" p="xs">
                {row}
              </Box>
            ) : (
              <UnstyledButton key={t.id} component={Link} href={t.href} className="topic-row" p="xs">
                {row}
              </UnstyledButton>
            );
          })}
          {card.more > 0 ? <Text size="sm" c="dimmed">{moreTopicsText(card.more)}</Text> : null}
          {card.topics.length < 3 ? (
            <Anchor component={Link} href="/app/my_courses" size="sm">
              Discover more courses
            </Anchor>
          ) : null}
        </Stack>
      )}
    </SectionCard>
  );
}

const actionIcons = [IconCode, IconRobot, IconFileCv, IconTrophy];

export function QuickActions() {
  return (
    <SimpleGrid cols={{ base: 2, md: 4 }} className="quick-actions" component="nav" aria-label="Quick actions">
      {quickActions.map((a, i) => {
        const Icon = actionIcons[i];
        return (
          <UnstyledButton key={a.href} component={Link} href={a.href} className="quick-action">
            <SectionCard p="md" h="100%">
            <Group gap="sm" wrap="nowrap">
              <ThemeIcon variant="light" size="lg" radius="md" aria-hidden="true">
                <Icon size={iconSize.nav} />
              </ThemeIcon>
              <Stack gap={0}>
                <Text fw={600}>{a.title}</Text>
                <Text size="sm" c="dimmed">{a.note}</Text>
                </Stack>
              </Group>
            </SectionCard>
          </UnstyledButton>
        );
      })}
    </SimpleGrid>
  );
}
