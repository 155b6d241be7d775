import type { ReactNode } from 'react';
import { Button, Card, Center, Container, Loader, Skeleton, Stack, Text, ThemeIcon, Title, type MantineSize, type TitleOrder } from '@mantine/core';
import { IconAlertTriangle, IconInbox, IconRefresh, iconSize } from './icons';

export interface EmptyStateProps {
  title: ReactNode;
  message?: ReactNode;
  /** Defaults to an empty tray. */
  icon?: ReactNode;
  /** A button or link that gets the user going, e.g. "Create test". */
  action?: ReactNode;
  /** Heading level of the title; 1 when the state replaces a whole page. */
  titleOrder?: TitleOrder;
}

/** Icon, title, message and an action, centred: the shape of the empty and error states. */
function StateBlock({ icon, colour, title, titleOrder, message, action, className, role }: {
  icon: ReactNode; colour: string; title: ReactNode; titleOrder: TitleOrder; message?: ReactNode; action?: ReactNode;
  className: string; role?: string;
}) {
  return (
    <Stack align="center" gap="xs" py="xl" px="md" ta="center" role={role} className={className}>
      <ThemeIcon size={64} radius="xl" variant="light" color={colour} aria-hidden="true">
        {icon}
      </ThemeIcon>
      <Title order={titleOrder} fz="lg" fw={600}>
        {title}
      </Title>
      {message ? (
        <Text size="sm" c="dimmed" maw={420}>
          {message}
        </Text>
      ) : null}
      {action ? <div>{action}</div> : null}
    </Stack>
  );
}

/** What a list or page shows when there is nothing in it yet. */
export function EmptyState({ title, message, icon, action, titleOrder = 3 }: EmptyStateProps) {
  return (
    <StateBlock
      icon={icon ?? <IconInbox size={iconSize.state} stroke={1.5} />}
      colour="gray"
      title={title}
      titleOrder={titleOrder}
      message={message}
      action={action}
      className="kit-empty-state"
    />
  );
}

export interface ErrorStateProps {
  title?: ReactNode;
  message?: ReactNode;
  /** Shows a retry button when given. */
  onRetry?: () => void;
  retryLabel?: string;
  retrying?: boolean;
}

/** A failed load, with the reason and a way to try again. */
export function ErrorState({ title = 'Something went wrong', message, onRetry, retryLabel = 'Try again', retrying }: ErrorStateProps) {
  return (
    <StateBlock
      icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />}
      colour="red"
      title={title}
      titleOrder={3}
      message={message}
      role="alert"
      className="kit-error-state"
      action={
        onRetry ? (
          <Button variant="light" leftSection={<IconRefresh size={iconSize.inline} />} onClick={onRetry} loading={retrying}>
            {retryLabel}
          </Button>
        ) : null
      }
    />
  );
}

/** A spinner with a word under it, centred in its space. */
export function LoadingState({ label = 'Loading' }: { label?: ReactNode }) {
  return (
    <Center py="xl" role="status" aria-live="polite">
      <Stack align="center" gap="xs">
        <Loader size="md" />
        <Text size="sm" c="dimmed">
          {label}
        </Text>
      </Stack>
    </Center>
  );
}

/** Grey lines standing in for text that is still loading. */
export function SkeletonLines({ lines = 3 }: { lines?: number }) {
  return (
    <Stack gap={8} role="status" aria-busy="true" aria-label="Loading">
      {Array.from({ length: lines }, (_, i) => (
        <Skeleton key={i} height={12} radius="sm" width={i === lines - 1 && lines > 1 ? '60%' : '100%'} />
      ))}
    </Stack>
  );
}

/** A card-sized placeholder: a heading bar and a few lines. */
export function SkeletonCard({ lines = 3 }: { lines?: number }) {
  return (
    <Card aria-busy="true">
      <Skeleton height={18} width="40%" radius="sm" mb="md" />
      <SkeletonLines lines={lines} />
    </Card>
  );
}

/** A state that stands for a whole screen without a frame around it, centred in the window. */
export function ScreenState({ children, size = 'sm' }: { children: ReactNode; size?: MantineSize }) {
  return (
    <div className="kit-screen-state">
      <Container size={size} w="100%" px={0}>
        {children}
      </Container>
    </div>
  );
}
