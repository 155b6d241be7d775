import type { ReactNode } from 'react';
import { Card, Group, Text, type CardProps } from '@mantine/core';

export interface SectionCardProps extends Omit<CardProps, 'title'> {
  title?: ReactNode;
  /** Small controls at the end of the card's title row. */
  actions?: ReactNode;
  children?: ReactNode;
}

/** A bordered block of related content with an optional title row. */
export function SectionCard({ title, actions, children, ...card }: SectionCardProps) {
  return (
    <Card {...card}>
      {title || actions ? (
        <Group justify="space-between" align="center" mb="sm" wrap="nowrap" gap="sm">
          {title ? (
            <Text component="h3" fw={600} size="md" m={0}>
              {title}
            </Text>
          ) : (
            <span />
          )}
          {actions ? <Group gap="xs">{actions}</Group> : null}
        </Group>
      ) : null}
      {children}
    </Card>
  );
}
